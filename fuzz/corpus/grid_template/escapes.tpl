VARNOK-GRID-TEMPLATE	1
grid	DataViewgchz
columns	colName	colX
row	a\tb\\	c

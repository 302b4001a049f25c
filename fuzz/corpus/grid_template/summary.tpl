VARNOK-GRID-TEMPLATE	1
grid	DataViewgchz
columns	colUID	colFlagLock	colOrdCode	colCode	colName	colUnit	colTotal	colRemark	colVariable	colLevel
row		7	1	第一部分	建筑工程	元			YSST_JZBF_HJ	1
row		7	2	第二部分	机电设备及安装工程	元			YSST_JDBF_HJ	1
row		7	3	第三部分	金属结构设备及安装工程	元			YSST_JSBF_HJ	1
row		7	4	第四部分	施工临时工程（措施项目）	元			YSST_LSBF_HJ	1
row		7	5		其他项目	元			YSST_QTXM_HJ	1
row		7			投标总价	元			YSST_GCHZ_HJ	0

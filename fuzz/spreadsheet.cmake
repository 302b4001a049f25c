# The .xlsx reader (zip container, workbook, relationships, shared strings, styles, sheets).
varnok_fuzz_target(fuzz_xlsx_reader xlsx_reader_fuzz.cpp xlsx_reader varnok_spreadsheet_io ZLIB::ZLIB)
# The .xls reader over freexl (which is not instrumented: coverage is of our side only).
varnok_fuzz_target(fuzz_xls_reader xls_reader_fuzz.cpp xls_reader varnok_spreadsheet_io)

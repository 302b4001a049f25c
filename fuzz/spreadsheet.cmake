# The .xlsx reader (zip container, workbook, relationships, shared strings, styles, sheets).
varnok_fuzz_target(fuzz_xlsx_reader xlsx_reader_fuzz.cpp xlsx_reader varnok_spreadsheet_io ZLIB::ZLIB)

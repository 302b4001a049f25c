# Report templates: the reader and the layout over what it reads.
varnok_fuzz_target(fuzz_fr3_reader fr3_reader_fuzz.cpp fr3_reader varnok_reports)

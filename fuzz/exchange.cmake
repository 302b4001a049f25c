# The exchange library's interface-file reader.
if(TARGET varnok_exlib)
  varnok_fuzz_target(fuzz_exchange_reader exchange_reader_fuzz.cpp exchange_reader varnok_exlib)
endif()

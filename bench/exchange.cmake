# Staging and fetching through the exchange library against plain SQLite.
if(TARGET varnok_exlib)
  add_executable(exchange_bench exchange_bench.cpp)
  target_link_libraries(exchange_bench PRIVATE varnok_bench_project varnok_exlib varnok_exchange varnok_warnings)
  set_target_properties(exchange_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()

add_executable(checks_bench ${CMAKE_CURRENT_SOURCE_DIR}/checks_bench.cpp)
target_link_libraries(checks_bench PRIVATE varnok_bench_project varnok_checks varnok_warnings)
target_compile_definitions(checks_bench PRIVATE VARNOK_BENCH_HOME="${VARNOK_HOME}")
set_target_properties(checks_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

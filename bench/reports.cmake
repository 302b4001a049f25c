# Template engine against drawing the same cells directly: prints the ratio and time per page.
add_executable(reports_bench reports_bench.cpp)
target_link_libraries(reports_bench PRIVATE varnok_bench_project varnok_reports_render varnok_reports varnok_warnings)
set_target_properties(reports_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

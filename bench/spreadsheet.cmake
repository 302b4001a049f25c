# Import of 20,000 item rows from an .xlsx and export of a 20,000-row grid, each against the same
# cells read from or written to a CSV file in the same run.
add_executable(spreadsheet_bench ${CMAKE_CURRENT_LIST_DIR}/spreadsheet_bench.cpp)
target_link_libraries(spreadsheet_bench PRIVATE varnok_bench_project varnok_spreadsheet varnok_warnings)
set_target_properties(spreadsheet_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(spreadsheet_bench PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

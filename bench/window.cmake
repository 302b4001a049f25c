# LoadRows and SaveRows of a bill-item grid against copying the same records between two lists.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE varnok_bench_project varnok_window varnok_warnings)
set_target_properties(window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_compile_definitions(window_bench PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

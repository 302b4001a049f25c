# The bid document: reports one by one against their assembly, generation against assembly and
# archive alone, preflight against opening the package.
add_executable(document_bench ${CMAKE_CURRENT_LIST_DIR}/document_bench.cpp)
target_link_libraries(document_bench PRIVATE varnok_bench_project varnok_window varnok_reports_render varnok_reports_pdf varnok_warnings)
target_compile_definitions(document_bench PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(document_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

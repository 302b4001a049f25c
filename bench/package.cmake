# Packing and unpacking a working folder against zip -6 and unzip on the same data.
add_executable(package_bench package_bench.cpp)
target_link_libraries(package_bench PRIVATE varnok_bench_project varnok_package varnok_warnings)
set_target_properties(package_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

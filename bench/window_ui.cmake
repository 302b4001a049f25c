# The bill page on screen against LoadRows alone, the adapter's memory, and what scrolling asks.
if(TARGET varnok_window_ui)
  add_executable(window_ui_bench ${CMAKE_CURRENT_LIST_DIR}/window_ui_bench.cpp)
  target_link_libraries(window_ui_bench PRIVATE varnok_bench_project varnok_window_ui varnok_warnings)
  set_target_properties(window_ui_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_compile_definitions(window_ui_bench PRIVATE VARNOK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The usage printer: the launcher's help laid out, beside one fwrite of the finished text.
add_executable(usage_bench ${CMAKE_CURRENT_LIST_DIR}/usage_bench.cpp)
target_link_libraries(usage_bench PRIVATE option benchmark::benchmark)
set_target_properties(usage_bench PROPERTIES AUTOMOC OFF)

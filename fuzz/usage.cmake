# The usage printer under random help texts, widths and percentages.
add_executable(usage_fuzz ${CMAKE_CURRENT_LIST_DIR}/usage_fuzz.cpp)
target_link_libraries(usage_fuzz PRIVATE option)
target_link_options(usage_fuzz PRIVATE -fsanitize=fuzzer)
set_target_properties(usage_fuzz PROPERTIES AUTOMOC OFF)

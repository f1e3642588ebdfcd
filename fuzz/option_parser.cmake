# The option engine under libFuzzer: random tables and command lines through both passes.
add_executable(option_parser_fuzz ${CMAKE_CURRENT_LIST_DIR}/option_parser_fuzz.cpp)
target_link_libraries(option_parser_fuzz PRIVATE option)
target_link_options(option_parser_fuzz PRIVATE -fsanitize=fuzzer)
set_target_properties(option_parser_fuzz PROPERTIES AUTOMOC OFF)

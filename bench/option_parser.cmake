# The option engine's two passes against glibc getopt_long on the same command line.
add_executable(option_parser_bench ${CMAKE_CURRENT_LIST_DIR}/option_parser_bench.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/option_parser_getopt.cpp)
target_link_libraries(option_parser_bench PRIVATE option allocation_count benchmark::benchmark)
set_target_properties(option_parser_bench PROPERTIES AUTOMOC OFF)

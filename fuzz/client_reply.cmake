# Reply lines from the print service, as arbitrary bytes.
add_executable(fuzz_client_reply ${CMAKE_CURRENT_LIST_DIR}/client_reply.cpp)
target_link_libraries(fuzz_client_reply PRIVATE tessarix_client)
target_link_options(fuzz_client_reply PRIVATE -fsanitize=fuzzer)

# Request lines to the stand-in service, as arbitrary bytes.
add_executable(fuzz_sim_request ${CMAKE_CURRENT_LIST_DIR}/sim_request.cpp)
target_link_libraries(fuzz_sim_request PRIVATE tessarix_simcore)
target_link_options(fuzz_sim_request PRIVATE -fsanitize=fuzzer)

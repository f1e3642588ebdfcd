# JSON parsing of the printer list: the choice between Qt's parser and JsonCpp's.
add_executable(client_json_bench ${CMAKE_CURRENT_LIST_DIR}/client_json.cpp)
target_link_libraries(client_json_bench PRIVATE tessarix_client benchmark::benchmark)

# One service request on an open connection against a raw QLocalSocket exchange of the same bytes.
if(TARGET tessarix-sim)
  add_executable(client_call_bench ${CMAKE_CURRENT_LIST_DIR}/client_call.cpp
                 ${PROJECT_SOURCE_DIR}/tests/client/simprocess.cpp)
  target_include_directories(client_call_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/client)
  target_link_libraries(client_call_bench PRIVATE tessarix_client Qt::Core Qt::Network
                        benchmark::benchmark)
  target_compile_definitions(client_call_bench PRIVATE
                             TESSARIX_SIM_PATH="$<TARGET_FILE:tessarix-sim>")
  add_dependencies(client_call_bench tessarix-sim)
  set_target_properties(client_call_bench PROPERTIES AUTOMOC OFF)
endif()

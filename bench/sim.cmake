# The stand-in service: answering printers.list, and splitting long request lines.
add_executable(sim_bench ${CMAKE_CURRENT_LIST_DIR}/sim_bench.cpp)
target_link_libraries(sim_bench PRIVATE tessarix_simcore benchmark::benchmark)

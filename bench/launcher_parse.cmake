# The launcher's real parse, with its own checks, against glibc getopt_long. The launcher's code is
# compiled once more here with its entry point renamed, so that the benchmark's own main runs.
if(TARGET launcher AND TARGET tessarix_dialogs AND TARGET tessarix_client)
  get_target_property(launcher_dir launcher SOURCE_DIR)
  get_target_property(launcher_sources launcher SOURCES)
  list(FILTER launcher_sources INCLUDE REGEX "\\.(cpp|qrc)$")
  list(TRANSFORM launcher_sources PREPEND ${launcher_dir}/)
  add_executable(launcher_parse_bench ${CMAKE_CURRENT_LIST_DIR}/launcher_parse_bench.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/option_parser_getopt.cpp
                                      ${launcher_sources})
  set_source_files_properties(${launcher_sources} PROPERTIES COMPILE_DEFINITIONS
                              main=launcherEntryPoint)
  target_compile_definitions(launcher_parse_bench PRIVATE
                             $<TARGET_PROPERTY:launcher,COMPILE_DEFINITIONS>)
  target_include_directories(launcher_parse_bench PRIVATE
                             $<TARGET_PROPERTY:launcher,INCLUDE_DIRECTORIES>)
  get_target_property(launcher_libraries launcher LINK_LIBRARIES)
  target_link_libraries(launcher_parse_bench PRIVATE tessarix_dialogs tessarix_client
                        ${launcher_libraries} allocation_count benchmark::benchmark)
  set_target_properties(launcher_parse_bench PROPERTIES AUTOMOC ON AUTORCC ON)
endif()

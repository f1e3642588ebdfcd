# Run by CPack after it installed the packages' files into their staging folders and before it packs
# them, as Debian's dh_strip does: the debug information of every program goes into the
# debug-symbol package under /usr/lib/debug/.build-id, where debuggers look it up by the program's
# build id; the program keeps a .gnu_debuglink to it and loses its symbols, its .comment (the
# compiler's version) and its .note section.
set(main_root "${CPACK_TEMPORARY_DIRECTORY}/Unspecified")
set(debug_root "${CPACK_TEMPORARY_DIRECTORY}/dbgsym")
if(NOT IS_DIRECTORY "${main_root}" OR NOT IS_DIRECTORY "${debug_root}")
  message(FATAL_ERROR "debugsymbols.cmake: no staging folders under ${CPACK_TEMPORARY_DIRECTORY}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "debugsymbols.cmake: ${command}: ${error}")
  endif()
endfunction()

# Made by the packing user under any umask: the modes that Debian ships.
function(make_directories path)
  if(NOT IS_DIRECTORY "${path}")
    get_filename_component(parent "${path}" DIRECTORY)
    make_directories("${parent}")
    file(MAKE_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${main_root}/*")
list(SORT files)
set(count 0)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_TESSARIX_READELF}" -n "${file}" OUTPUT_VARIABLE notes
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "debugsymbols.cmake: ${file} has no build id")
  endif()
  set(debug_dir "${debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}")
  set(debug_file "${debug_dir}/${CMAKE_MATCH_2}.debug")
  make_directories("${debug_dir}")
  run("${CPACK_TESSARIX_OBJCOPY}" --only-keep-debug --compress-debug-sections "${file}" "${debug_file}")
  file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run("${CPACK_TESSARIX_STRIP}" --remove-section=.comment --remove-section=.note "${file}")
  run("${CPACK_TESSARIX_OBJCOPY}" "--add-gnu-debuglink=${debug_file}" "${file}")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "debugsymbols.cmake: no program found under ${main_root}")
endif()

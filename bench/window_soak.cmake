# Three windows used for a chosen time against a misbehaving service (scripts/soak).
if(TARGET tessarix_dialogs)
  add_executable(window_soak ${CMAKE_CURRENT_LIST_DIR}/window_soak.cpp)
  target_link_libraries(window_soak PRIVATE tessarix_dialogs)
  set_target_properties(window_soak PROPERTIES AUTOMOC OFF)
endif()

# A window's way to the screen: the X MapNotify timer and the bare one-label window it is held
# against (scripts/bench-window).
find_package(X11 QUIET)
if(TARGET X11::xcb)
  add_executable(window_map ${CMAKE_CURRENT_LIST_DIR}/window_map.cpp)
  target_link_libraries(window_map PRIVATE X11::xcb)
  set_target_properties(window_map PROPERTIES AUTOMOC OFF)
endif()
add_executable(window_bare_app ${CMAKE_CURRENT_LIST_DIR}/window_bare_app.cpp)
target_link_libraries(window_bare_app PRIVATE Qt::Widgets)
set_target_properties(window_bare_app PROPERTIES AUTOMOC OFF)

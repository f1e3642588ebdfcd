# The bare Qt application that scripts/bench-list measures beside tessarix-ui --list.
add_executable(client_bare_app ${CMAKE_CURRENT_LIST_DIR}/client_bare_app.cpp)
target_link_libraries(client_bare_app PRIVATE Qt::Widgets)
set_target_properties(client_bare_app PROPERTIES AUTOMOC OFF)

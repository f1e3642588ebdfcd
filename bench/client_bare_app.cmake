# The bare Qt application that scripts/bench and scripts/bench-list measure beside tessarix-ui.
add_executable(client_bare_app ${CMAKE_CURRENT_LIST_DIR}/client_bare_app.cpp)
target_link_libraries(client_bare_app PRIVATE Qt::Widgets)
set_target_properties(client_bare_app PROPERTIES AUTOMOC OFF)

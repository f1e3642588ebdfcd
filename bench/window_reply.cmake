# The time a window takes to show a reply, by the reply's size (error message, onboard fields).
if(TARGET tessarix_dialogs)
  add_executable(window_reply_bench ${CMAKE_CURRENT_LIST_DIR}/window_reply.cpp)
  target_link_libraries(window_reply_bench PRIVATE tessarix_dialogs Qt::Test Threads::Threads)
  set_target_properties(window_reply_bench PROPERTIES AUTOMOC OFF)
endif()

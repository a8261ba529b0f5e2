# The notification road from the server's socket to the badges and the tray icon; included from
# bench/CMakeLists.txt.
add_executable(notidispatch_bench ${CMAKE_CURRENT_LIST_DIR}/NotiDispatchBench.cpp)
target_link_libraries(notidispatch_bench PRIVATE zunt_noticlient_core zunt_service_core zunt_test_support
                      benchmark::benchmark)
zunt_warnings(notidispatch_bench)

# A network that comes back, from the kernel's route to the notifier's window; included from
# bench/CMakeLists.txt.
add_executable(sens_bench ${CMAKE_CURRENT_LIST_DIR}/SensBench.cpp)
target_link_libraries(sens_bench PRIVATE zunt_noticlient_core zunt_test_support benchmark::benchmark)
zunt_warnings(sens_bench)

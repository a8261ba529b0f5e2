# The window layer's benchmark; included from bench/CMakeLists.txt.
add_executable(user_bench ${CMAKE_CURRENT_LIST_DIR}/UserBench.cpp)
target_link_libraries(user_bench PRIVATE win_user win_kernel benchmark::benchmark)
zunt_warnings(user_bench)

# The web engine's benchmarks; included from bench/CMakeLists.txt.
add_executable(web_bench ${CMAKE_CURRENT_LIST_DIR}/WebBench.cpp)
target_link_libraries(web_bench PRIVATE win_web win_user win_kernel benchmark::benchmark)
zunt_warnings(web_bench)

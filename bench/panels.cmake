# The notifier panels' benchmark; included from bench/CMakeLists.txt.
add_executable(panels_bench ${CMAKE_CURRENT_LIST_DIR}/PanelsBench.cpp)
target_link_libraries(panels_bench PRIVATE zunt_noticlient_core zunt_test_support benchmark::benchmark)
zunt_warnings(panels_bench)

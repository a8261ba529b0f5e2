# The tree-view control's benchmark; included from bench/CMakeLists.txt.
add_executable(treeview_bench ${CMAKE_CURRENT_LIST_DIR}/TreeViewBench.cpp)
target_link_libraries(treeview_bench PRIVATE win_user win_gdi zunt_test_support benchmark::benchmark)
zunt_warnings(treeview_bench)

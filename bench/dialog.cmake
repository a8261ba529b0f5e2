# Dialogs and controls; included from bench/CMakeLists.txt.
add_executable(dialog_bench ${CMAKE_CURRENT_LIST_DIR}/DialogBench.cpp)
target_link_libraries(dialog_bench PRIVATE win_user win_kernel benchmark::benchmark)
zunt_warnings(dialog_bench)

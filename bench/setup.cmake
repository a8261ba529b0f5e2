# The updater's run over 50 files of which 5 changed, beside curl fetching the same 5 files.
add_executable(update_bench ${CMAKE_CURRENT_LIST_DIR}/UpdateBench.cpp)
target_link_libraries(update_bench PRIVATE zunt_installer zunt_updatewnd zunt_service_update zunt_test_support
                      win_registry zunt_bench_curl benchmark::benchmark)
zunt_warnings(update_bench)

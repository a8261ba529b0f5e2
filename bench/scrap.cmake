# From a scrap's WM_COPYDATA to its showing in the posting page; included from bench/CMakeLists.txt.
add_executable(scrap_bench ${CMAKE_CURRENT_LIST_DIR}/ScrapBench.cpp)
target_link_libraries(scrap_bench PRIVATE zunt_noticlient_core zunt_service_core benchmark::benchmark)
zunt_warnings(scrap_bench)

# Our work beside curl doing the same, in turns, for the benchmarks that are judged by the ratio.
add_library(zunt_bench_curl STATIC ${CMAKE_CURRENT_LIST_DIR}/CurlRatio.cpp)
target_link_libraries(zunt_bench_curl PUBLIC benchmark::benchmark)
zunt_warnings(zunt_bench_curl)

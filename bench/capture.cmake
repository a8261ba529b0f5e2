# The clip road from a capture request to the posting page; included from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAPTURE_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(capture_bench ${CMAKE_CURRENT_LIST_DIR}/CaptureBench.cpp)
target_link_libraries(capture_bench PRIVATE zunt_band_core PkgConfig::CAPTURE_BENCH_HTTPLIB benchmark::benchmark)
zunt_warnings(capture_bench)

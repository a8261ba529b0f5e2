# The drawing benchmarks: blending, stretching and text on 32-bit memory surfaces.
add_executable(gdi_bench ${CMAKE_CURRENT_LIST_DIR}/GdiBench.cpp)
target_link_libraries(gdi_bench PRIVATE win_gdi benchmark::benchmark benchmark::benchmark_main)
zunt_warnings(gdi_bench)

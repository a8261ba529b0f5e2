# Resampling a 4000 x 3000 picture to 580 wide, and every blend mode and filter over 1024 x 768.
add_executable(imaging_bench ImagingBench.cpp)
target_link_libraries(imaging_bench PRIVATE qvimg_imaging benchmark::benchmark)
zunt_warnings(imaging_bench)

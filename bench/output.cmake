# The image editor's output: ten 1600 x 1200 JPEGs within a 500 KB bound, and the ten-picture
# slide show composed from the pictures.
add_executable(output_bench OutputBench.cpp)
target_link_libraries(output_bench PRIVATE qvimg_output_testsupport benchmark::benchmark)
zunt_warnings(output_bench)

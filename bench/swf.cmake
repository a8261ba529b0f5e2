# Writing the image editor's ten-picture slide show from JPEGs already encoded.
add_executable(swf_bench SwfBench.cpp)
target_link_libraries(swf_bench PRIVATE qvimg_swf_testsupport benchmark::benchmark)
zunt_warnings(swf_bench)

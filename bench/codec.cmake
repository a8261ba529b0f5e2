# The image editor's decoders beside giflib, with the memory a decode takes beyond its surface.
add_executable(codec_bench CodecBench.cpp)
target_link_libraries(codec_bench PRIVATE qvimg_codec_testsupport benchmark::benchmark)
zunt_warnings(codec_bench)

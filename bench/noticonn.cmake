# The notification packet reader's benchmark; included from bench/CMakeLists.txt.
add_executable(noticonn_bench ${CMAKE_CURRENT_LIST_DIR}/PacketReaderBench.cpp)
target_link_libraries(noticonn_bench PRIVATE zunt_noticonn benchmark::benchmark)
zunt_warnings(noticonn_bench)

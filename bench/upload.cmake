# The thumbnail control's upload of a 200 MB file to a loopback receiver, beside curl -F to the same one.
add_executable(upload_bench ${CMAKE_CURRENT_LIST_DIR}/UploadBench.cpp)
target_link_libraries(upload_bench PRIVATE zunt_thumbnail_core zunt_service_upload win_registry zunt_bench_curl
                      benchmark::benchmark)
zunt_warnings(upload_bench)

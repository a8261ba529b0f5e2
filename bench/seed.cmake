# SEED in ECB mode: ours against OpenSSL's, on the same buffers. OpenSSL is the yardstick only.
find_package(OpenSSL REQUIRED)
add_executable(seed_bench ${CMAKE_CURRENT_LIST_DIR}/SeedBench.cpp)
target_link_libraries(seed_bench PRIVATE zunt_crypto OpenSSL::Crypto benchmark::benchmark)
zunt_warnings(seed_bench)

# The registry's benchmark; included from bench/CMakeLists.txt.
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/RegistryBench.cpp)
target_link_libraries(registry_bench PRIVATE win_registry benchmark::benchmark)
zunt_warnings(registry_bench)

# The browser stand-in with the band; included from bench/CMakeLists.txt.
add_executable(browser_bench ${CMAKE_CURRENT_LIST_DIR}/BrowserBench.cpp)
target_link_libraries(browser_bench PRIVATE zunt_browser_frame zunt_band_core benchmark::benchmark)
zunt_warnings(browser_bench)
add_dependencies(browser_bench SnabberBand)
target_compile_definitions(browser_bench PRIVATE SNABBER_BAND_DLL="$<TARGET_FILE:SnabberBand>")

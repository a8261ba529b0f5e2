# The display's benchmark (`desktop show` under Xvfb); included from bench/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_BENCH REQUIRED IMPORTED_TARGET xcb xcb-xtest)
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/DisplayBench.cpp)
target_link_libraries(display_bench PRIVATE win_user win_gdi win_kernel benchmark::benchmark PkgConfig::XCB_BENCH)
add_dependencies(display_bench desktop)
zunt_warnings(display_bench)

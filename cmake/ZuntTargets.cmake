# Helpers that give every target of ours the same warnings and test wiring.

function(zunt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ZUNT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# zunt_library(name SHARED|STATIC SOURCES ... LIBS ...)
function(zunt_library name kind)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} ${kind} ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    zunt_warnings(${name})
endfunction()

# zunt_test(name SOURCES ... LIBS ...): one GoogleTest program, one ctest entry.
function(zunt_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
    zunt_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# zunt_fuzzer(name SOURCES ... LIBS ... DEFINITIONS ... CORPUS dir): a libFuzzer target over a parser of outside
# input. Built only in a clang build with ZUNT_FUZZ on (scripts/fuzz makes one); the parser's own
# sources belong in SOURCES, so that they carry the fuzzer's coverage counters.
option(ZUNT_FUZZ "Build the libFuzzer targets (clang only)" OFF)
function(zunt_fuzzer name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    if(NOT ZUNT_FUZZ OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    zunt_warnings(${name})
    get_filename_component(corpus "${ARG_CORPUS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY ZUNT_FUZZERS "${name} ${corpus}")
endfunction()

# Lists every fuzzer and its saved corpus for scripts/fuzz; called once, at the end.
function(zunt_write_fuzzer_list)
    get_property(fuzzers GLOBAL PROPERTY ZUNT_FUZZERS)
    list(JOIN fuzzers "\n" text)
    file(WRITE "${CMAKE_BINARY_DIR}/fuzzers.txt" "${text}\n")
endfunction()

# Helpers that give every target of ours the same warnings and test wiring.

function(zunt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ZUNT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
        # GCC's flow-based warnings fire on inlined standard-library code at -O2 and change with
        # every inlining decision; they stay warnings so that an optimised build never breaks on them.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized -Wno-error=restrict
                                                     -Wno-error=stringop-overflow -Wno-error=array-bounds)
        endif()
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
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zunt_fresh_session GTest::gtest GTest::gtest_main Threads::Threads)
    zunt_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    zunt_test_timeout(${name} ${ARG_TIMEOUT})
endfunction()

# A test's timeout is set for a quiet machine, and is only there to end a hang; a busy machine (a
# build beside the suite) runs the same test several times slower and must not fail it.
# ThreadSanitizer runs our code about five times slower again (platform/base/Instrumented.h), and
# its build's timeouts grow with it.
set(ZUNT_TEST_TIMEOUT_SCALE 3 CACHE STRING "Factor applied to every test's timeout")
function(zunt_test_timeout name seconds)
    math(EXPR seconds "${seconds} * ${ZUNT_TEST_TIMEOUT_SCALE}")
    if(ZUNT_TSAN)
        math(EXPR seconds "${seconds} * 5")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${seconds})
endfunction()

# The Korean locale that locale runs use: the machine's own when generated, else one made once in
# the build folder from the machine's locale sources and found through LOCPATH.
set(ZUNT_KOREAN_LOCALE_ENV "")
execute_process(COMMAND locale -a OUTPUT_VARIABLE _zunt_locales ERROR_QUIET)
string(TOLOWER "${_zunt_locales}" _zunt_locales)
if(NOT _zunt_locales MATCHES "ko_kr\\.utf-?8")
    find_program(ZUNT_LOCALEDEF localedef)
    set(_zunt_locale_dir "${CMAKE_BINARY_DIR}/locale")
    if(ZUNT_LOCALEDEF AND NOT EXISTS "${_zunt_locale_dir}/ko_KR.UTF-8/LC_CTYPE")
        file(MAKE_DIRECTORY "${_zunt_locale_dir}")
        execute_process(COMMAND ${ZUNT_LOCALEDEF} -i ko_KR -f UTF-8 "${_zunt_locale_dir}/ko_KR.UTF-8"
                        RESULT_VARIABLE _zunt_localedef OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(EXISTS "${_zunt_locale_dir}/ko_KR.UTF-8/LC_CTYPE")
        set(ZUNT_KOREAN_LOCALE_ENV "LOCPATH=${_zunt_locale_dir}")
    else()
        message(WARNING "No ko_KR.UTF-8 locale: the Korean runs of the tests run without one (scripts/setup-deps generates it)")
    endif()
endif()

# zunt_test_in_locales(name [ARGS ...]): the test program again under a Korean locale (name_ko)
# and under a LANG naming a locale that is not installed (name_missing_locale), for programs that
# draw text or order names; ARGS (a gtest filter) keeps a slow program's extra runs to the cases
# that matter. Called after the test's own properties are set, which the runs keep.
function(zunt_test_in_locales name)
    cmake_parse_arguments(ARG "" "" "ARGS" ${ARGN})
    get_test_property(${name} ENVIRONMENT base_env)
    get_test_property(${name} TIMEOUT timeout)
    if(NOT base_env)
        set(base_env "")
    endif()
    set(ko_env ${base_env} LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 ${ZUNT_KOREAN_LOCALE_ENV})
    set(missing_env ${base_env} LANG=zz_ZZ.UTF-8 LC_ALL=zz_ZZ.UTF-8)
    # One program's runs one at a time: they write the same pictures.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${name})
    foreach(run ko missing_locale)
        add_test(NAME ${name}_${run} COMMAND ${name} ${ARG_ARGS})
        if(run STREQUAL "ko")
            set_tests_properties(${name}_${run} PROPERTIES ENVIRONMENT "${ko_env}")
        else()
            set_tests_properties(${name}_${run} PROPERTIES ENVIRONMENT "${missing_env}")
        endif()
        set_tests_properties(${name}_${run} PROPERTIES RESOURCE_LOCK ${name})
        if(timeout)
            set_tests_properties(${name}_${run} PROPERTIES TIMEOUT ${timeout})
        endif()
    endforeach()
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

# zunt_embed_texts(<target> <symbol> <path> ...): each file becomes a NUL-terminated char array
# `extern "C" const char <symbol>[]` in the target, so that code in another language (the
# JavaScript that runs in pages) lives in files of its own and is still part of the binary.
# Paths are relative to the calling folder.
function(zunt_embed_texts target)
    set(items ${ARGN})
    list(LENGTH items count)
    math(EXPR rem "${count} % 2")
    if(count EQUAL 0 OR NOT rem EQUAL 0)
        message(FATAL_ERROR "zunt_embed_texts(${target}): takes symbol and path pairs")
    endif()
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/${target}_texts.S")
    set(text "// Generated by zunt_embed_texts(); the embedded texts of ${target}.\n")
    set(depends "")
    set(i 0)
    while(i LESS count)
        list(GET items ${i} symbol)
        math(EXPR j "${i} + 1")
        list(GET items ${j} path)
        get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "zunt_embed_texts(${target}): no file ${path}")
        endif()
        list(APPEND depends "${path}")
        string(APPEND text
            "    .section .rodata.zunt_text,\"a\"\n    .globl ${symbol}\n    .hidden ${symbol}\n"
            "${symbol}:\n    .incbin \"${path}\"\n    .byte 0\n")
        math(EXPR i "${i} + 2")
    endwhile()
    string(APPEND text "    .section .note.GNU-stack,\"\",@progbits\n")
    file(GENERATE OUTPUT "${asm}" CONTENT "${text}")
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE "${asm}")
endfunction()

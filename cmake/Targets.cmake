# Shared flags and the small helpers every module's CMakeLists.txt uses.
add_library(sp_options INTERFACE)
target_include_directories(sp_options INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(sp_options INTERFACE
    -Wall -Wextra -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:GNU>:-Wno-mismatched-new-delete>)
if(SP_SANITIZE)
    target_compile_options(sp_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(sp_options INTERFACE -fsanitize=address,undefined)
    target_compile_definitions(sp_options INTERFACE SP_SANITIZE=1)
endif()

include(GoogleTest)

# sp_module(NAME SOURCES ... LIBS ...): a static library sp_NAME.
function(sp_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(sp_${name} STATIC ${ARG_SOURCES})
    target_link_libraries(sp_${name} PUBLIC sp_options ${ARG_LIBS})
endfunction()

# sp_unit_test(NAME SOURCES ... LIBS ...): a GoogleTest binary unit_NAME, labelled "unit".
function(sp_unit_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    add_executable(unit_${name} ${ARG_SOURCES})
    target_link_libraries(unit_${name} PRIVATE sp_options GTest::gtest GTest::gtest_main GTest::gmock
        ${ARG_LIBS})
    # Test bodies are compiled without optimisation (the code under test keeps its own flags): it halves
    # their build time, and nothing in them is timed against the clock.
    target_compile_options(unit_${name} PRIVATE -O0)
    gtest_discover_tests(unit_${name} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        PROPERTIES LABELS unit TIMEOUT ${ARG_TIMEOUT})
endfunction()

# sp_bench(NAME SOURCES ... LIBS ...): a Google Benchmark binary bench_NAME.
function(sp_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(bench_${name} ${ARG_SOURCES})
    target_link_libraries(bench_${name} PRIVATE sp_options benchmark::benchmark ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY SP_BENCHES bench_${name})
endfunction()

# sp_fuzz(NAME SOURCES ... LIBS ...): a libFuzzer target fuzz_NAME (clang only).
function(sp_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE sp_options ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY SP_FUZZERS fuzz_${name})
endfunction()

# The fuzz build (QL_FUZZ): a build directory of its own, configured with clang. Every library
# is compiled for libFuzzer's coverage and under AddressSanitizer and UndefinedBehaviorSanitizer;
# each fuzz program links libFuzzer's driver (ql_add_fuzz_target). Qt itself is not instrumented.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()
if(QL_SANITIZE OR QL_TSAN)
    message(FATAL_ERROR "QL_FUZZ brings its own sanitizers: leave QL_SANITIZE and QL_TSAN off")
endif()
set(QL_TESTS OFF CACHE BOOL "" FORCE)
set(QL_BENCH OFF CACHE BOOL "" FORCE)

# Optimised a little (libFuzzer's speed) but with assertions and full stacks.
add_compile_options(-O1 -g -fno-omit-frame-pointer
                    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# Seconds each fuzz program runs under CTest, and the longest one input may take.
set(QL_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz test runs")
set(QL_FUZZ_UNIT_TIMEOUT 3 CACHE STRING "Seconds one input may take before the fuzz test fails")

# One fuzz program: fuzz/<name>.cpp (LLVMFuzzerTestOneInput) linked with the given libraries,
# and its CTest test "fuzz.<name>" (label "fuzz"). It runs for QL_FUZZ_SECONDS from its seed
# corpus fuzz/corpus/<name>/ and, when present, the real files named by SHARED (read in place
# from the shared data folder). MAX_LEN bounds the size of one input.
function(ql_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "MAX_LEN" "LIBS;SHARED;SOURCES" ${ARGN})
    if(NOT ARG_MAX_LEN)
        set(ARG_MAX_LEN 4096)
    endif()
    # SOURCES: files of a library the fuzz build does not otherwise compile, built in directly.
    set(_sources)
    foreach(_s ${ARG_SOURCES})
        list(APPEND _sources "${CMAKE_SOURCE_DIR}/src/${_s}")
    endforeach()
    add_executable(fuzz_${name} ${name}.cpp ${_sources})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ql_fuzz_support ${ARG_LIBS})
    set(_shared)
    foreach(_file ${ARG_SHARED})
        list(APPEND _shared "${QL_SHARED_DATA_DIR}/${_file}")
    endforeach()
    list(JOIN _shared ":" _shared)
    add_test(NAME fuzz.${name}
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/run_fuzz.sh" $<TARGET_FILE:fuzz_${name}>
                     "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}" "${CMAKE_CURRENT_BINARY_DIR}/runs/${name}"
                     "${QL_FUZZ_SECONDS}" "${QL_FUZZ_UNIT_TIMEOUT}" "${ARG_MAX_LEN}" "${_shared}")
    math(EXPR _timeout "${QL_FUZZ_SECONDS} + 120")
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${_timeout}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
endfunction()

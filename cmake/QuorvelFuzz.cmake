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

# Optimised a little (libFuzzer's speed) but with assertions and whole stacks; line tables only
# (files and lines in reports), so that the 54 programs, each linking its libraries whole, stay small.
add_compile_options(-O1 -g1 -fno-omit-frame-pointer
                    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# The fuzz stage's time is bounded as a whole: QL_FUZZ_TOTAL_SECONDS of program time are shared
# out among the programs, none running longer than QL_FUZZ_SECONDS, so adding a program shortens
# the others' turns instead of lengthening the stage. QL_FUZZ_UNIT_TIMEOUT is the longest one
# input may take.
set(QL_FUZZ_SECONDS 30 CACHE STRING "Longest time one fuzz test runs, in seconds")
set(QL_FUZZ_TOTAL_SECONDS 600 CACHE STRING "Program time of all fuzz tests together, in seconds")
set(QL_FUZZ_UNIT_TIMEOUT 3 CACHE STRING "Seconds one input may take before the fuzz test fails")

# One fuzz program: fuzz/<name>.cpp (LLVMFuzzerTestOneInput) linked with the given libraries,
# and its CTest test "fuzz.<name>" (label "fuzz"). It runs for its share of the time from its seed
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
    if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
        message(FATAL_ERROR "fuzz program ${name} has no seed folder fuzz/corpus/${name}/")
    endif()
    add_executable(fuzz_${name} ${name}.cpp ${_sources})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ql_fuzz_support ${ARG_LIBS})
    set(_shared)
    foreach(_file ${ARG_SHARED})
        list(APPEND _shared "${QL_SHARED_DATA_DIR}/${_file}")
    endforeach()
    list(JOIN _shared ":" _shared)
    set_property(GLOBAL APPEND PROPERTY QL_FUZZ_NAMES ${name})
    set_property(GLOBAL PROPERTY QL_FUZZ_ARGS_${name} "${ARG_MAX_LEN}|${_shared}")
    # The tests are added once every program is known, when their share of the time is.
    get_property(_deferred GLOBAL PROPERTY QL_FUZZ_TESTS_DEFERRED)
    if(NOT _deferred)
        set_property(GLOBAL PROPERTY QL_FUZZ_TESTS_DEFERRED TRUE)
        cmake_language(DEFER CALL _ql_add_fuzz_tests)
    endif()
endfunction()

# Adds the CTest test of every fuzz program, each running for an equal share of
# QL_FUZZ_TOTAL_SECONDS (at most QL_FUZZ_SECONDS, at least 5 seconds).
function(_ql_add_fuzz_tests)
    get_property(_names GLOBAL PROPERTY QL_FUZZ_NAMES)
    list(LENGTH _names _count)
    math(EXPR _seconds "${QL_FUZZ_TOTAL_SECONDS} / ${_count}")
    if(_seconds GREATER QL_FUZZ_SECONDS)
        set(_seconds ${QL_FUZZ_SECONDS})
    endif()
    if(_seconds LESS 5)
        set(_seconds 5)
    endif()
    message(STATUS "Fuzz stage: ${_count} programs, ${_seconds} s each")
    foreach(name ${_names})
        get_property(_args GLOBAL PROPERTY QL_FUZZ_ARGS_${name})
        string(FIND "${_args}" "|" _bar)
        string(SUBSTRING "${_args}" 0 ${_bar} _max_len)
        math(EXPR _rest "${_bar} + 1")
        string(SUBSTRING "${_args}" ${_rest} -1 _shared)
        add_test(NAME fuzz.${name}
                 COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/run_fuzz.sh" $<TARGET_FILE:fuzz_${name}>
                         "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}" "${CMAKE_CURRENT_BINARY_DIR}/runs/${name}"
                         "${_seconds}" "${QL_FUZZ_UNIT_TIMEOUT}" "${_max_len}" "${_shared}")
        math(EXPR _timeout "${_seconds} + 120")
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${_timeout}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
    endforeach()
endfunction()

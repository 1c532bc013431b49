# Collects the sources of one folder (recursively unless told otherwise).
function(ql_glob_sources out_var dir)
    cmake_parse_arguments(ARG "FLAT" "" "EXCLUDE" ${ARGN})
    if(ARG_FLAT)
        file(GLOB _files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    else()
        file(GLOB_RECURSE _files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    endif()
    foreach(_ex ${ARG_EXCLUDE})
        list(FILTER _files EXCLUDE REGEX "${_ex}")
    endforeach()
    set(${out_var} ${_files} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder: every *_test.cpp below it.
function(ql_add_test_folder name dir)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${dir}/*_test.cpp" "${dir}/*.h")
    if(NOT _tests)
        return()
    endif()
    add_executable(${name} ${_tests})
    target_link_libraries(${name} PRIVATE ql_test_support GTest::gmock ${ARGN})
    target_compile_definitions(${name} PRIVATE QL_SHARED_DATA_DIR="${QL_SHARED_DATA_DIR}"
        QL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

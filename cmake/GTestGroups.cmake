# CTest tests for a GoogleTest program, a group of cases per test process.
#
# One process per case spends most of its time starting: the sanitizers, Qt's platform and
# fonts, the program's shared libraries. One process per program would serialise the long
# programs and let one case's leftovers reach every later case. Between the two, each test
# suite runs in processes of its own, at most QL_TEST_GROUP_SIZE cases each, in the suite's
# order. The case list is read from the program when CTest starts (as GoogleTest's own
# discovery does), so a new case needs no new configure.
#
#   ql_add_gtest_groups(TARGET [PROPERTIES prop value ...])
#
# Each test is named "<program>:<suite>" (":<n>" added for a suite's later groups) and runs
# the program with a --gtest_filter naming its cases. QL_TEST_GROUP_SIZE=1 gives one test per
# case again, named "<program>:<suite>.<case>".
set(QL_TEST_GROUP_SIZE 12 CACHE STRING "Most GoogleTest cases run in one test process")
set(QL_TEST_CASE_TIMEOUT 300 CACHE STRING "Seconds a test process may take for each of its cases")
set(_QL_GTEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GTestGroupsList.cmake")

function(ql_add_gtest_groups target)
    cmake_parse_arguments(ARG "" "" "PROPERTIES" ${ARGN})
    set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups")
    set(_list "${_dir}/tests.cmake")
    # Each property value quoted, so that a list (ENVIRONMENT) stays one value.
    set(_props "")
    set(_name "")
    foreach(_item IN LISTS ARG_PROPERTIES)
        if(_name STREQUAL "")
            set(_name "${_item}")
        else()
            string(APPEND _props " ${_name} \"${_item}\"")
            set(_name "")
        endif()
    endforeach()
    file(GENERATE OUTPUT "${_dir}/include.cmake" CONTENT
"set(_exe [==[$<TARGET_FILE:${target}>]==])
set(_list [==[${_list}]==])
set(_ql_group_tests)
if(NOT EXISTS \"\${_exe}\")
  add_test([==[${target}:NOT_BUILT]==] [==[${target}_was_not_built]==])
elseif(NOT EXISTS \"\${_list}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_list}\")
  execute_process(COMMAND [==[${CMAKE_COMMAND}]==] \"-DEXE=\${_exe}\" \"-DOUT=\${_list}\" -DPROGRAM=${target}
    -DGROUP_SIZE=${QL_TEST_GROUP_SIZE} -DCASE_TIMEOUT=${QL_TEST_CASE_TIMEOUT} -P [==[${_QL_GTEST_GROUPS_SCRIPT}]==]
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    file(REMOVE \"\${_list}\")
    add_test([==[${target}:NOT_LISTED]==] [==[${target}_cases_could_not_be_listed]==])
  endif()
endif()
if(EXISTS \"\${_list}\")
  include(\"\${_list}\")
  if(_ql_group_tests)
    set_tests_properties(\${_ql_group_tests} PROPERTIES${_props})
  endif()
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_dir}/include.cmake")
endfunction()

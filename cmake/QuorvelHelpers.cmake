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

include("${CMAKE_CURRENT_LIST_DIR}/GTestGroups.cmake")

# One GoogleTest executable per test folder: every *_test.cpp below it.
function(ql_add_test_folder name dir)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${dir}/*_test.cpp" "${dir}/*.h")
    if(NOT _tests)
        return()
    endif()
    add_executable(${name} ${_tests})
    ql_autogen_follows_sources(${name} ${_tests})
    target_link_libraries(${name} PRIVATE ql_test_support GTest::gmock ${ARGN})
    target_compile_definitions(${name} PRIVATE QL_SHARED_DATA_DIR="${QL_SHARED_DATA_DIR}")
    ql_add_gtest_groups(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Paths of this build that a few test sources name (the tests' own fixture folder, helper
# programs, the folder for pictures): given as NAME VALUE pairs, each is defined only for the
# sources of this directory's programs that mention NAME. On every test's command line they
# would keep two clones of the project from sharing any compile through the compiler cache.
function(ql_test_path_definitions)
    get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
        get_target_property(_type ${_target} TYPE)
        if(_type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(_sources ${_target} SOURCES)
        foreach(_source ${_sources})
            if(NOT _source MATCHES "\\.cpp$")
                continue()
            endif()
            get_filename_component(_path "${_source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
            if(NOT EXISTS "${_path}")
                continue()
            endif()
            file(READ "${_path}" _text)
            set(_pairs ${ARGN})
            while(_pairs)
                list(POP_FRONT _pairs _name _value)
                string(FIND "${_text}" "${_name}" _at)
                if(_at GREATER -1)
                    set_property(SOURCE "${_path}" APPEND PROPERTY COMPILE_DEFINITIONS "${_name}=\"${_value}\"")
                endif()
            endwhile()
        endforeach()
    endforeach()
endfunction()

# With globbed sources, a QObject header added after the first build would not be seen by moc:
# the autogen step re-runs only for files it already knew. When the glob finds a different set
# of files (at the automatic re-configure), the step's stamp is removed so that it runs again.
function(ql_autogen_follows_sources target)
    string(SHA1 _hash "${ARGN}")
    set(_record "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1")
    set(_old "")
    if(EXISTS "${_record}")
        file(READ "${_record}" _old)
    endif()
    if(NOT _old STREQUAL _hash)
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        file(WRITE "${_record}" "${_hash}")
    endif()
endfunction()

# Reads the layer table: sets QL_LAYERS (lowest first) and, for each layer, QL_LAYER_<name>_DIRS
# and QL_LAYER_<name>_USES in the caller's scope.
function(ql_read_layers table)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
    file(STRINGS "${table}" _lines)
    set(_layers)
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "#.*$" "" _line "${_line}")
        if(NOT _line MATCHES "\\|")
            continue()
        endif()
        string(REPLACE "|" ";" _cells "${_line}")
        list(GET _cells 0 _name)
        list(GET _cells 1 _dirs)
        list(GET _cells 2 _uses)
        string(STRIP "${_name}" _name)
        separate_arguments(_dirs UNIX_COMMAND "${_dirs}")
        separate_arguments(_uses UNIX_COMMAND "${_uses}")
        list(REMOVE_ITEM _uses "-")
        list(APPEND _layers ${_name})
        set(QL_LAYER_${_name}_DIRS ${_dirs} PARENT_SCOPE)
        set(QL_LAYER_${_name}_USES ${_uses} PARENT_SCOPE)
        foreach(_d ${_dirs})
            list(APPEND _all_dirs "${_d}=${_name}")
        endforeach()
    endforeach()
    set(QL_LAYERS ${_layers} PARENT_SCOPE)
    set(QL_LAYER_FOLDERS ${_all_dirs} PARENT_SCOPE)
endfunction()

# The sources of one layer: every file below its folders that no longer folder of another
# layer claims (contest/ without contest/regions/).
function(ql_layer_sources out_var layer)
    set(_result)
    foreach(_dir ${QL_LAYER_${layer}_DIRS})
        if(NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}")
            continue()
        endif()
        ql_glob_sources(_files "${CMAKE_CURRENT_SOURCE_DIR}/${_dir}")
        foreach(_pair ${QL_LAYER_FOLDERS})
            string(REPLACE "=" ";" _pair "${_pair}")
            list(GET _pair 0 _other)
            string(LENGTH "${_dir}" _len)
            string(FIND "${_other}" "${_dir}/" _at)
            if(_at EQUAL 0)
                list(FILTER _files EXCLUDE REGEX "/${_other}/")
            endif()
        endforeach()
        list(APPEND _result ${_files})
    endforeach()
    set(${out_var} ${_result} PARENT_SCOPE)
endfunction()

# Contest rules classes register themselves in their own definition files
# (QL_REGISTER_CONTEST_RULES, contest/RulesRegistry.h). The build reads those lines from the
# definition sources of `dir` and compiles the list of built-in classes into `target`, so
# every registered class is linked wherever the registry is, from a static library too.
# The list is made again when a definition file changes, is added or goes.
function(ql_contest_rules_registrations target dir)
    file(GLOB_RECURSE _definitions CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(SORT _definitions)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_contest_rules")
    # Rewritten only when the set of files changes, so that a file that goes remakes the list.
    list(JOIN _definitions "\n" _lines)
    file(CONFIGURE OUTPUT "${_out}/definitions.txt" CONTENT "${_lines}\n" @ONLY)
    set(_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ContestRulesRegistrations.cmake")
    add_custom_command(
        OUTPUT "${_out}/ContestRulesRegistrations.cpp"
        COMMAND "${CMAKE_COMMAND}" "-DFILES_LIST=${_out}/definitions.txt"
                "-DOUTPUT=${_out}/ContestRulesRegistrations.cpp" -P "${_script}"
        DEPENDS ${_definitions} "${_out}/definitions.txt" "${_script}"
        COMMENT "Listing the contest rules classes registered in ${dir}"
        VERBATIM)
    set_source_files_properties("${_out}/ContestRulesRegistrations.cpp" PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE "${_out}/ContestRulesRegistrations.cpp")
    # For the check that a program of this library alone finds every registered class.
    set_property(GLOBAL PROPERTY QL_CONTEST_RULES_LIBRARY ${target})
    set_property(GLOBAL PROPERTY QL_CONTEST_DEFINITIONS_DIR "${dir}")
endfunction()

# Radio driver families register themselves in their own files (QL_REGISTER_RADIO_FAMILY,
# radio/RadioTypes.h). The build reads those lines from the sources of `dir` and compiles the
# list of built-in families into `target`, so every family is linked wherever the type table is.
function(ql_radio_family_registrations target dir)
    file(GLOB_RECURSE _families CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(SORT _families)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_radio_families")
    list(JOIN _families "\n" _lines)
    file(CONFIGURE OUTPUT "${_out}/families.txt" CONTENT "${_lines}\n" @ONLY)
    set(_script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/RadioFamilyRegistrations.cmake")
    add_custom_command(
        OUTPUT "${_out}/RadioFamilyRegistrations.cpp"
        COMMAND "${CMAKE_COMMAND}" "-DFILES_LIST=${_out}/families.txt"
                "-DOUTPUT=${_out}/RadioFamilyRegistrations.cpp" -P "${_script}"
        DEPENDS ${_families} "${_out}/families.txt" "${_script}"
        COMMENT "Listing the radio families registered in ${dir}"
        VERBATIM)
    set_source_files_properties("${_out}/RadioFamilyRegistrations.cpp" PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE "${_out}/RadioFamilyRegistrations.cpp")
    set_property(GLOBAL PROPERTY QL_RADIO_FAMILIES_LIBRARY ${target})
endfunction()

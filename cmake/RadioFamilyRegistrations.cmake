# Run by the build (cmake -P): writes the list of built-in radio driver families from the
# registration lines of the family files (see ql_radio_family_registrations).
#   FILES_LIST  a file naming the family sources, one a line
#   OUTPUT      the C++ file to write
# A registration starts a line at file scope:  QL_REGISTER_RADIO_FAMILY(Name)
# Any other use of the macro name outside comments stops the build.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${FILES_LIST}" _files)
list(SORT _files)
set(_declarations "")
set(_calls "")
set(_names "")
foreach(_file IN LISTS _files)
    if(_file STREQUAL "")
        continue()
    endif()
    file(READ "${_file}" _text)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" _text "${_text}")
    string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
    string(REPLACE ";" " SEMICOLON " _text "\n${_text}")
    string(REGEX MATCHALL "QL_REGISTER_RADIO_FAMILY[^\n]*" _uses "${_text}")
    string(REGEX MATCHALL "\nQL_REGISTER_RADIO_FAMILY" _line_starts "${_text}")
    list(LENGTH _uses _count)
    list(LENGTH _line_starts _line_start_count)
    if(NOT _count EQUAL _line_start_count)
        message(FATAL_ERROR "${_file}: a radio family registration does not start its line")
    endif()
    get_filename_component(_short "${_file}" NAME)
    foreach(_use IN LISTS _uses)
        string(STRIP "${_use}" _use)
        if(NOT _use MATCHES "^QL_REGISTER_RADIO_FAMILY\\(([A-Za-z_][A-Za-z0-9_]*)\\)[ \t{]*$")
            message(FATAL_ERROR "${_file}: a radio family registration stands alone on its line, as "
                                "QL_REGISTER_RADIO_FAMILY(Name), not: ${_use}")
        endif()
        set(_name "${CMAKE_MATCH_1}")
        list(FIND _names "${_name}" _seen)
        if(NOT _seen EQUAL -1)
            message(FATAL_ERROR "${_file}: the radio family ${_name} is registered twice")
        endif()
        list(APPEND _names "${_name}")
        string(APPEND _declarations "RadioTypes::Family ${_name}RadioFamilyRegistration(); // ${_short}\n")
        string(APPEND _calls "        ${_name}RadioFamilyRegistration(),\n")
    endforeach()
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by the build from the radio family registrations of the family files
// (cmake/RadioFamilyRegistrations.cmake); not to be edited.
#include <vector>
#include \"radio/RadioTypes.h\"

${_declarations}
namespace BuiltInRadioFamilies {

std::vector<RadioTypes::Family> all()
{
    return {
${_calls}    };
}

} // namespace BuiltInRadioFamilies
")
# Written only when the list changed, so that an edit inside a family file rebuilds that file alone.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# Run by the build (cmake -P): writes the list of built-in contest rules classes from the
# registration lines of the contest definition files (see ql_contest_rules_registrations).
#   FILES_LIST  a file naming the definition sources, one a line
#   OUTPUT      the C++ file to write
# A registration stands at file scope on a line of its own:
#   QL_REGISTER_CONTEST_RULES(Class);  or  QL_REGISTER_CONTEST_RULES_AS(Class, Name);
# Any other use of the macro names outside comments stops the build, so no registration is
# silently left out of the list.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${FILES_LIST}" _files)
list(SORT _files)

set(_id "[A-Za-z_][A-Za-z0-9_]*")
set(_declarations "")
set(_calls "")
set(_names "")
foreach(_file IN LISTS _files)
    file(READ "${_file}" _text)
    # Comments never register: block comments, then line comments. Semicolons would split the
    # lists below, so they are read as a word.
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" _text "${_text}")
    string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
    string(REPLACE ";" " SEMICOLON " _text "\n${_text}")
    string(REGEX MATCHALL "QL_REGISTER_CONTEST_RULES[^\n]*" _uses "${_text}")
    # Each use starts its line, at file scope: nothing stands before it.
    string(REGEX MATCHALL "\n[ \t]*QL_REGISTER_CONTEST_RULES" _line_starts "${_text}")
    list(LENGTH _uses _count)
    list(LENGTH _line_starts _line_start_count)
    if(NOT _count EQUAL _line_start_count)
        message(FATAL_ERROR "${_file}: a contest rules registration does not start its line")
    endif()
    get_filename_component(_short "${_file}" NAME)
    foreach(_use IN LISTS _uses)
        string(STRIP "${_use}" _use)
        if(_use MATCHES "^QL_REGISTER_CONTEST_RULES\\((${_id})\\)[ \t]*( SEMICOLON)?$")
            set(_name "${CMAKE_MATCH_1}")
        elseif(_use MATCHES
               "^QL_REGISTER_CONTEST_RULES_AS\\([ \t]*${_id}(::${_id})*[ \t]*,[ \t]*(${_id})[ \t]*\\)[ \t]*( SEMICOLON)?$")
            set(_name "${CMAKE_MATCH_2}")
        else()
            string(REPLACE " SEMICOLON" ";" _use "${_use}")
            message(FATAL_ERROR "${_file}: a contest rules registration stands alone on its line, as "
                                "QL_REGISTER_CONTEST_RULES(Class); or QL_REGISTER_CONTEST_RULES_AS(Class, Name); "
                                "not: ${_use}")
        endif()
        list(FIND _names "${_name}" _seen)
        if(NOT _seen EQUAL -1)
            message(FATAL_ERROR "${_file}: the contest rules class name ${_name} is registered twice")
        endif()
        list(APPEND _names "${_name}")
        string(APPEND _declarations "RulesRegistry::RulesClass ${_name}Registration(); // ${_short}\n")
        string(APPEND _calls "        ${_name}Registration(),\n")
    endforeach()
endforeach()

set(_content "// Made by the build from the contest rules registrations of the definition files
// (cmake/ContestRulesRegistrations.cmake); not to be edited.
#include \"contest/RulesRegistry.h\"

namespace BuiltInContestRules {

${_declarations}
std::vector<RulesRegistry::RulesClass> all()
{
    return {
${_calls}    };
}

} // namespace BuiltInContestRules
")
file(WRITE "${OUTPUT}" "${_content}")

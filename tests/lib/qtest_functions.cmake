# Run after a QTest program is built (cmake -P): asks the program for its test
# functions (-functions) and writes a CTest file with one test per function,
# each run through qtest_case.sh, and the list of their names in `discovered`,
# so that a function added to the program runs without being listed anywhere.
#
#   -D program=PATH   the QTest program
#   -D prefix=TEXT    the tests' names: PREFIX + the function's name
#   -D runner=PATH    qtest_case.sh
#   -D output=PATH    the CTest file to write

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${program}" -functions
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} -functions failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listed}")
set(script "")
set(names "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
        set(name "${prefix}${CMAKE_MATCH_1}")
        string(APPEND script "add_test([==[${name}]==] [==[${runner}]==] [==[${program}]==] [==[${CMAKE_MATCH_1}]==])\n")
        string(APPEND names " [==[${name}]==]")
    endif()
endforeach()
if(names STREQUAL "")
    message(FATAL_ERROR "${program} -functions listed no test function")
endif()
file(WRITE "${output}" "${script}set(discovered${names})\n")

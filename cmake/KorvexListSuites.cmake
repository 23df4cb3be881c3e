# Run by CTest: lists the suites of a GoogleTest binary and writes one add_test
# per suite, with the properties given, into KORVEX_SUITE_LIST. The variables
# are set by the include file that korvex_gtest_suites() generates.

execute_process(
  COMMAND "${KORVEX_SUITE_EXE}" --gtest_list_tests "--gtest_filter=${KORVEX_SUITE_FILTER}"
  TIMEOUT ${KORVEX_SUITE_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${KORVEX_SUITE_EXE} failed (${listing_result}):\n"
    "${listing}${listing_errors}")
endif()

# Suite lines start in the first column and end with "." (typed suites add a
# comment after it); case lines are indented. Only the suite lines are read, so
# parameter texts in the case lines never reach CMake's list handling.
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suite_lines "${listing}")

set(properties "")
list(LENGTH KORVEX_SUITE_PROPERTIES property_count)
if(property_count GREATER 0)
  math(EXPR last "${property_count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR value_index "${index} + 1")
    list(GET KORVEX_SUITE_PROPERTIES ${index} name)
    list(GET KORVEX_SUITE_PROPERTIES ${value_index} value)
    string(APPEND properties " ${name} [==[${value}]==]")
  endforeach()
endif()

set(content "")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\.$" "" suite "${line}")
  set(name "${KORVEX_SUITE_TARGET}:${suite}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${KORVEX_SUITE_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  if(properties)
    string(APPEND content "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
  endif()
endforeach()
file(WRITE "${KORVEX_SUITE_LIST}" "${content}")

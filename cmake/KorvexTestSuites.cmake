# One CTest test per GoogleTest suite.
#
# A test per case starts the test binary once per case; with the sanitizers a
# start costs most of a second, more than most cases take. A test per suite
# starts it once per suite and still lets CTest spread the suites over the
# cores. The suites are listed when CTest runs (as gtest_discover_tests'
# PRE_TEST mode does), again whenever the binary or the registration is newer
# than the list.
#
#   korvex_gtest_suites(<target> [TEST_FILTER <gtest filter of whole suites>]
#                       [DISCOVERY_TIMEOUT <seconds>] [PROPERTIES <name> <value> ...])
#
# The tests are named "<target>:<suite>". TEST_FILTER must select or leave out
# whole suites ("Prefix*", "-A*:B*"), since each test runs "<suite>.*".

set(KORVEX_LIST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KorvexListSuites.cmake")

function(korvex_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT;TEST_FILTER" "PROPERTIES")
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  if(NOT arg_TEST_FILTER)
    set(arg_TEST_FILTER "*")
  endif()

  # Its own sources build as test code (see KorvexBuild.cmake).
  set_property(TARGET ${target} PROPERTY KORVEX_TEST_PROGRAM ON)
  # Test sources are small beside the GoogleTest headers every one of them
  # parses: larger batches parse those headers fewer times.
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE 16)

  # A target may be registered more than once, with filters that split it.
  get_property(count TARGET ${target} PROPERTY KORVEX_SUITE_LISTS)
  if(NOT count)
    set(count 0)
  endif()
  math(EXPR count "${count} + 1")
  set_property(TARGET ${target} PROPERTY KORVEX_SUITE_LISTS ${count})

  set(prefix "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_${count}")
  file(GENERATE OUTPUT "${prefix}_include.cmake" CONTENT
"set(KORVEX_SUITE_TARGET [==[${target}]==])
set(KORVEX_SUITE_EXE [==[$<TARGET_FILE:${target}>]==])
set(KORVEX_SUITE_FILTER [==[${arg_TEST_FILTER}]==])
set(KORVEX_SUITE_PROPERTIES [==[${arg_PROPERTIES}]==])
set(KORVEX_SUITE_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
set(KORVEX_SUITE_LIST [==[${prefix}_tests.cmake]==])
if(NOT EXISTS \"\${KORVEX_SUITE_EXE}\")
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
else()
  if(NOT EXISTS \"\${KORVEX_SUITE_LIST}\" OR \"\${KORVEX_SUITE_EXE}\" IS_NEWER_THAN \"\${KORVEX_SUITE_LIST}\"
     OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${KORVEX_SUITE_LIST}\")
    include([==[${KORVEX_LIST_SUITES_SCRIPT}]==])
  endif()
  include(\"\${KORVEX_SUITE_LIST}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${prefix}_include.cmake")
endfunction()

# Run by CTest (a TEST_INCLUDE_FILES script): one CTest case per test suite of a gtest program,
# each running its whole suite in one process. The program is listed again whenever it is
# newer than the list. Set by the caller: SUITES_PROGRAM, SUITES_LIST (the file written),
# SUITES_CASE_TIMEOUT (seconds one case may take) and SUITES_ENVIRONMENT (a list).
if(NOT EXISTS "${SUITES_PROGRAM}")
  add_test(korb_unit_tests_NOT_BUILT korb_unit_tests_NOT_BUILT)
  return()
endif()

# The CTest case of one suite: its cases run in turn, each bounded by the program's watchdog
# (KORB_TEST_TIMEOUT), the suite by all of them together.
macro(_suites_add)
  if(NOT _suite STREQUAL "" AND _count GREATER 0)
    math(EXPR _timeout "${SUITES_CASE_TIMEOUT} * (${_count} + 1)")
    string(APPEND _script
      "add_test([==[${_suite}]==] [==[${SUITES_PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES TIMEOUT ${_timeout}"
      " ENVIRONMENT [==[${SUITES_ENVIRONMENT};KORB_TEST_TIMEOUT=${SUITES_CASE_TIMEOUT}]==])\n")
  endif()
endmacro()

if(NOT EXISTS "${SUITES_LIST}" OR "${SUITES_PROGRAM}" IS_NEWER_THAN "${SUITES_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${SUITES_LIST}")
  execute_process(COMMAND "${SUITES_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 120)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${SUITES_PROGRAM} --gtest_list_tests failed (${_result}):\n${_listing}")
  endif()
  # Suite lines ("Suite." or "Prefix/Suite.") start in the first column, case lines indented.
  string(REPLACE ";" "\\;" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_script "")
  set(_suite "")
  set(_count 0)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ ]+)\\.")
      _suites_add()
      set(_suite "${CMAKE_MATCH_1}")
      set(_count 0)
    elseif(_line MATCHES "^  [^ ]")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  _suites_add()
  file(WRITE "${SUITES_LIST}" "${_script}")
endif()
include("${SUITES_LIST}")

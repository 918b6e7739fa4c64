# Run by CTest (a TEST_INCLUDE_FILES script): one CTest case per test file of a gtest program,
# named after the file ("commands/bbu_views_test"), running that file's tests in one process.
# The program is listed again (with the file of every test) whenever it is newer than the
# list. Set by the caller: GROUPS_PROGRAM, GROUPS_LIST (the file written), GROUPS_ROOT (the
# folder the names are relative to), GROUPS_CASE_TIMEOUT (seconds one case may take) and
# GROUPS_ENVIRONMENT (a list).
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${GROUPS_PROGRAM}")
  add_test(korb_unit_tests_NOT_BUILT korb_unit_tests_NOT_BUILT)
elseif(NOT EXISTS "${GROUPS_LIST}" OR "${GROUPS_PROGRAM}" IS_NEWER_THAN "${GROUPS_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${GROUPS_LIST}")
  set(_json "${GROUPS_LIST}.json")
  execute_process(COMMAND "${GROUPS_PROGRAM}" --gtest_list_tests "--gtest_output=json:${_json}"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out RESULT_VARIABLE _result TIMEOUT 120)
  if(NOT _result EQUAL 0 OR NOT EXISTS "${_json}")
    message(FATAL_ERROR "${GROUPS_PROGRAM} --gtest_list_tests failed (${_result}):\n${_out}")
  endif()
  # gtest writes one member a line: a suite's "name" six columns in, a test's "name" and
  # "file" ten.
  file(STRINGS "${_json}" _lines REGEX "^      (    )?\"(name|file)\": ")
  set(_files "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^      \"name\": \"(.*)\",?$")
      string(REPLACE "\\/" "/" _suite "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^          \"name\": \"(.*)\",?$")
      string(REPLACE "\\/" "/" _test "${CMAKE_MATCH_1}")
    elseif(_line MATCHES "^          \"file\": \"(.*)\",?$")
      string(REPLACE "\\/" "/" _file "${CMAKE_MATCH_1}")
      file(RELATIVE_PATH _file "${GROUPS_ROOT}" "${_file}")
      string(REGEX REPLACE "\\.[^./]*$" "" _file "${_file}")
      string(MAKE_C_IDENTIFIER "${_file}" _key)
      if(NOT _file IN_LIST _files)
        list(APPEND _files "${_file}")
        set(_tests_${_key} "")
        set(_suites_${_key} "")
      endif()
      list(APPEND _tests_${_key} "${_suite}.${_test}")
      if(NOT _suite IN_LIST _suites_${_key})
        list(APPEND _suites_${_key} "${_suite}")
      endif()
      string(MAKE_C_IDENTIFIER "${_suite}" _suite_key)
      list(APPEND _suite_files_${_suite_key} "${_file}")
    endif()
  endforeach()
  set(_script "")
  foreach(_file IN LISTS _files)
    string(MAKE_C_IDENTIFIER "${_file}" _key)
    # A suite wholly in the file is named whole; one shared with other files by its tests.
    set(_filter "")
    foreach(_suite IN LISTS _suites_${_key})
      string(MAKE_C_IDENTIFIER "${_suite}" _suite_key)
      list(REMOVE_DUPLICATES _suite_files_${_suite_key})
      list(LENGTH _suite_files_${_suite_key} _homes)
      if(_homes EQUAL 1)
        list(APPEND _filter "${_suite}.*")
      else()
        foreach(_name IN LISTS _tests_${_key})
          if(_name MATCHES "^([^.]*)\\." AND CMAKE_MATCH_1 STREQUAL _suite)
            list(APPEND _filter "${_name}")
          endif()
        endforeach()
      endif()
    endforeach()
    list(JOIN _filter ":" _filter)
    list(LENGTH _tests_${_key} _count)
    # The file's cases run in turn, each bounded by the program's watchdog (KORB_TEST_TIMEOUT),
    # the file by all of them together.
    math(EXPR _timeout "${GROUPS_CASE_TIMEOUT} * (${_count} + 1)")
    string(APPEND _script
      "add_test([==[${_file}]==] [==[${GROUPS_PROGRAM}]==] [==[--gtest_filter=${_filter}]==])\n"
      "set_tests_properties([==[${_file}]==] PROPERTIES TIMEOUT ${_timeout}"
      " ENVIRONMENT [==[${GROUPS_ENVIRONMENT};KORB_TEST_TIMEOUT=${GROUPS_CASE_TIMEOUT}]==])\n")
  endforeach()
  file(WRITE "${GROUPS_LIST}" "${_script}")
endif()
if(EXISTS "${GROUPS_LIST}")
  include("${GROUPS_LIST}")
endif()
cmake_policy(POP)

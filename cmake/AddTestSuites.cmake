# Run by quindle_test after each link: lists the GoogleTest suites of
# TEST_EXECUTABLE and writes CTEST_FILE, which registers one CTest test per
# suite. A suite runs in one process: a process per case cost more CPU in
# sanitizer start-up and leak checks than the cases themselves. A
# TEST_LAUNCHER, if given, runs each suite (scripts/build-time measures them).
# The listing's time-out is only a hang guard: a starved machine can take
# a minute to start and end a sanitized program.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 600)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(launcher "")
set(labels "")
if(TEST_LABELS)
  set(labels " LABELS [==[${TEST_LABELS}]==]")
endif()
if(TEST_LAUNCHER)
  set(launcher "[==[${TEST_LAUNCHER}]==] ")
endif()
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "."; a comment
  # (the type of a typed suite) may follow.
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    string(APPEND content
      "add_test([==[${suite}]==] ${launcher}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[QUINDLE_TEST_DATA=${TEST_DATA}]==]"
      " TIMEOUT 600${labels})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")

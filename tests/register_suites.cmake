# Registers the suites of one GoogleTest program with CTest, at test time: ctest runs this
# file (TEST_INCLUDE_FILES) before it starts, so a new suite or test file needs no entry by
# hand. One entry per suite, not per case: a suite's SetUpTestSuite (a simulator, a server)
# then runs once for all its cases instead of once per case.
#
# Expects these variables from the including file:
#   suite_program      the test program
#   suite_prefix       prefix of the entry names: "vcenter." gives "vcenter.PowerOps"
#   suite_fixtures     CTest fixtures every entry requires
#   suite_environment  NAME=value pairs every entry runs with
#   suite_timeout      seconds one suite may take
#   suite_cost         CTest's COST of every entry: the higher, the sooner it starts
#   suite_directory    working directory of every entry

function(vcsm_add_suite name)
  add_test("${name}" ${ARGN})
  set_tests_properties("${name}" PROPERTIES
    FIXTURES_REQUIRED "${suite_fixtures}"
    ENVIRONMENT "${suite_environment}"
    TIMEOUT "${suite_timeout}"
    COST "${suite_cost}"
    WORKING_DIRECTORY "${suite_directory}")
endfunction()

execute_process(
  COMMAND "${suite_program}" --gtest_list_tests
  WORKING_DIRECTORY "${suite_directory}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  # An entry that fails, with the reason, rather than a run that silently lacks the suites.
  vcsm_add_suite("${suite_prefix}LIST_TESTS" "${CMAKE_COMMAND}" -E echo
    "cannot list the tests of ${suite_program} (${status}): ${errors}")
  set_tests_properties("${suite_prefix}LIST_TESTS" PROPERTIES WILL_FAIL TRUE)
  return()
endif()

# Suite lines are flush left ("Suite." or "Instance/Suite.", perhaps with "  # TypeParam = ...");
# case lines are indented. Parameter texts may hold list separators, so those go first.
string(REGEX REPLACE "[][;]" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    vcsm_add_suite("${suite_prefix}${suite}" "${suite_program}" "--gtest_filter=${suite}.*")
  endif()
endforeach()

# Read by ctest after checker_test's discovered tests (tests/CMakeLists.txt):
# its capture of the stand-in's pair at three noises, which takes seconds
# under valgrind or qemu, joins the label photograph_table, which those runs
# leave out, as verdict_cases_test's slow cases do
# (tests/verdict_case_labels.cmake).
foreach(test_name IN LISTS checker_test_TESTS)
  if(test_name MATCHES "^stand_in_pair\\.")
    set_tests_properties("${test_name}" PROPERTIES LABELS "black_box;photograph_table")
  endif()
endforeach()

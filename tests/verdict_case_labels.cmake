# Read by ctest after verdict_cases_test's discovered tests
# (tests/CMakeLists.txt): the cases of a property's slow part, whose names
# begin PROPERTY_slow/, take seconds each under valgrind or qemu, and are
# labelled photograph_table, which those runs leave out.
foreach(test_name IN LISTS verdict_cases_test_TESTS)
  if(test_name MATCHES "^[a-z_]+_slow/")
    set_tests_properties("${test_name}" PROPERTIES LABELS "black_box;photograph_table")
  endif()
endforeach()

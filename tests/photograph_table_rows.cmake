# Read by ctest after checker_test's discovered tests (tests/CMakeLists.txt):
# its two tables whose photographs get their noise from the test program,
# which takes seconds a line under valgrind or qemu, join the photographs'
# whole table, the label photograph_table.
foreach(test_name IN LISTS checker_test_TESTS)
  if(test_name MATCHES "^(photographs/layout_edge|alone/warned_picture)\\.")
    set_tests_properties("${test_name}" PROPERTIES LABELS "black_box;photograph_table")
  endif()
endforeach()

cmake_minimum_required(VERSION 3.16)
# Each manual page as man shows it in an 80-column terminal (man-db sets
# the line length 2 columns short of it) has no line past 80 columns: an
# example line that the terminal folds reads as two.
# Usage: cmake -DGROFF=<groff> -DSOURCE_DIR=<src> -DWORK_DIR=<dir> -P check_manual_page_width.cmake
file(GLOB pages ${SOURCE_DIR}/docs/*.1)
if(NOT pages)
  message(FATAL_ERROR "no manual page in ${SOURCE_DIR}/docs")
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
set(too_long "")
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME)
  set(rendered ${WORK_DIR}/${name}.txt)
  # ASCII without overstriking: a character a byte.
  execute_process(COMMAND ${GROFF} -t -man -Tascii -rLL=78n -rLT=78n -P-cbou ${page}
                  RESULT_VARIABLE failed OUTPUT_FILE ${rendered} ERROR_QUIET)
  file(STRINGS ${rendered} lines)
  file(STRINGS ${rendered} long_lines LENGTH_MINIMUM 81)
  if(failed OR NOT lines)
    message(FATAL_ERROR "groff could not render ${page}")
  endif()
  foreach(line IN LISTS long_lines)
    string(APPEND too_long "${name}: ${line}\n")
  endforeach()
endforeach()
if(too_long)
  message(FATAL_ERROR "lines past 80 columns:\n${too_long}")
endif()
message(STATUS "every manual page fits 80 columns")

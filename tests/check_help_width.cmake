cmake_minimum_required(VERSION 3.16)
# Each program's --help fits an 80-column terminal, its usage lines too: a
# line that the terminal folds reads as two.
# Usage: cmake -DPROGRAMS=<program;...> -DWORK_DIR=<dir> [-DEMULATOR=<cmd;args>]
#        -P check_help_width.cmake
file(MAKE_DIRECTORY ${WORK_DIR})
set(too_long "")
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME)
  set(help ${WORK_DIR}/${name}.txt)
  execute_process(COMMAND ${EMULATOR} ${program} --help RESULT_VARIABLE status
                  OUTPUT_FILE ${help} ERROR_VARIABLE errors TIMEOUT 30)
  file(STRINGS ${help} usage LIMIT_COUNT 1)
  if(NOT status EQUAL 0 OR NOT usage MATCHES "^Usage: ${name} ")
    message(FATAL_ERROR "${program} --help gave status ${status}: ${usage}\n${errors}")
  endif()
  # ASCII: a character a byte.
  file(STRINGS ${help} long_lines LENGTH_MINIMUM 81)
  foreach(line IN LISTS long_lines)
    # Indented, so that CMake does not wrap it.
    string(LENGTH "${line}" columns)
    string(APPEND too_long "  ${name}, ${columns} columns: ${line}\n")
  endforeach()
endforeach()
if(too_long)
  message(FATAL_ERROR "--help lines past 80 columns:\n${too_long}")
endif()
message(STATUS "every --help fits 80 columns")

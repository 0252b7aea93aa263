cmake_minimum_required(VERSION 3.16)
# Installs a build that has the stand-in into scratch prefixes and checks that
# the program, the frame checker and the soak go to bin/ without RUNPATH,
# their manual pages to share/man/man1, the tracer to lib/dual_mipi_min,
# that the stand-in comes only when asked for and the tracer alone when its
# component is asked for, and that the stand-in never replaces a board's
# libspcdev.so.
# Usage: cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P check_install.cmake
file(REMOVE_RECURSE ${WORK_DIR})

function(install_into prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${ARGN}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(install_failed ${failed} PARENT_SCOPE)
  set(install_output "${output}" PARENT_SCOPE)
endfunction()

install_into(${WORK_DIR}/plain)
if(install_failed)
  message(FATAL_ERROR "install failed:\n${install_output}")
endif()
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/plain ${WORK_DIR}/plain/*)
list(SORT installed)
string(CONCAT expected "bin/dual_mipi_min;bin/dual_mipi_min_check;bin/dual_mipi_min_soak;"
       "lib/dual_mipi_min/libspcdev_trace.so;"
       "share/man/man1/dual_mipi_min.1.gz;share/man/man1/dual_mipi_min_check.1.gz;"
       "share/man/man1/dual_mipi_min_soak.1.gz")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "a plain install must hold bin/dual_mipi_min, bin/dual_mipi_min_check, "
                      "bin/dual_mipi_min_soak, their manual pages and the tracer alone, not: "
                      "${installed}")
endif()
foreach(program bin/dual_mipi_min bin/dual_mipi_min_check bin/dual_mipi_min_soak
        lib/dual_mipi_min/libspcdev_trace.so)
  execute_process(COMMAND readelf -d ${WORK_DIR}/plain/${program} OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
    message(FATAL_ERROR "the installed ${program} keeps a run path:\n${dynamic}")
  endif()
endforeach()

install_into(${WORK_DIR}/standin --component standin)
if(install_failed OR NOT EXISTS ${WORK_DIR}/standin/lib/libspcdev.so)
  message(FATAL_ERROR "the stand-in component did not install lib/libspcdev.so:\n${install_output}")
endif()
install_into(${WORK_DIR}/standin --component standin)
if(install_failed)
  message(FATAL_ERROR "the stand-in does not install over itself:\n${install_output}")
endif()

install_into(${WORK_DIR}/trace --component trace)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/trace ${WORK_DIR}/trace/*)
if(install_failed OR NOT installed STREQUAL "lib/dual_mipi_min/libspcdev_trace.so")
  message(FATAL_ERROR "the trace component must install lib/dual_mipi_min/libspcdev_trace.so "
                      "alone, not: ${installed}\n${install_output}")
endif()

set(board_library "board's own library\n")
file(WRITE ${WORK_DIR}/board/lib/libspcdev.so "${board_library}")
install_into(${WORK_DIR}/board --component standin)
file(READ ${WORK_DIR}/board/lib/libspcdev.so after)
if(NOT install_failed OR NOT after STREQUAL board_library)
  message(FATAL_ERROR "the stand-in replaced a board's libspcdev.so:\n${install_output}")
endif()
message(STATUS "install layout checks out")

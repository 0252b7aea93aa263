cmake_minimum_required(VERSION 3.16)
# Configures and builds the project without its tests, held to GLIBC_2.2,
# older than any glibc that builds it: the build must fail, and say which
# program needs which symbol at which version. A limit that is not a whole
# MAJOR.MINOR version must fail the configure, naming what it found.
# Usage: cmake -DSOURCE_DIR=<src> -DWORK_DIR=<scratch> [-DFLAGS=<-D...;...>]
#        -P check_glibc_floor_build.cmake
foreach(malformed 2.3l 2)
  set(malformed_dir ${WORK_DIR}-malformed)
  file(REMOVE_RECURSE ${malformed_dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${malformed_dir} -DBUILD_TESTING=OFF
                          -DGLIBC_VERSION_LIMIT=${malformed} ${FLAGS}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(REMOVE_RECURSE ${malformed_dir})
  string(REGEX REPLACE "[ \n]+" " " output_words "${output}")
  if(NOT failed OR NOT output_words MATCHES "GLIBC_VERSION_LIMIT: no glibc version \\(found \"${malformed}\"\\)")
    message(FATAL_ERROR "GLIBC_VERSION_LIMIT=${malformed} was not refused at configure:\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DBUILD_TESTING=OFF
                        -DGLIBC_VERSION_LIMIT=2.2 ${FLAGS}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the configure failed:\n${output}")
endif()
if(output MATCHES "GLIBC_VERSION_LIMIT")
  message(FATAL_ERROR "CMake speaks of GLIBC_VERSION_LIMIT as if it were not used:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target dual_mipi_min
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed)
  message(FATAL_ERROR "dual_mipi_min built, though it needs a newer glibc than GLIBC_2.2:\n${output}")
endif()
# CMake wraps a message's lines.
string(REGEX REPLACE "[ \n]+" " " output_words "${output}")
if(NOT output_words MATCHES "dual_mipi_min needs a newer C library than GLIBC_VERSION_LIMIT=2\\.2: [A-Za-z_0-9.]+ needs GLIBC_[0-9.]+")
  message(FATAL_ERROR "the failed build does not say which symbol needs which glibc:\n${output}")
endif()
message(STATUS "a build without the tests holds to GLIBC_VERSION_LIMIT")

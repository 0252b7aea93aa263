cmake_minimum_required(VERSION 3.16)
# Compresses INPUT into OUTPUT with gzip -9n: no name and no time stamp in the
# result, so the same input always gives the same bytes, as Debian asks.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip_file.cmake
find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "gzip_file: needs gzip")
endif()
execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip_file: gzip failed on ${INPUT}")
endif()

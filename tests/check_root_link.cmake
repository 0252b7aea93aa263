cmake_minimum_required(VERSION 3.16)
# Checks that the cross compiler takes the C library's headers, start files
# and libraries, and the GCC runtime, from the target's root alone: builds a
# small program the way the project's programs are built and lists the
# directories the preprocessor searched and the files the linker took.
# Usage: cmake -DCOMPILER=<c++> -DTARGET=<triple> -DSYSROOT=<root> [-DLINK_FLAGS=<flags>]
#        -DWORK_DIR=<scratch> -P check_root_link.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/probe.cpp "#include <cstdio>\nint main() { std::puts(\"probe\"); }\n")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
set(compiler ${COMPILER} --target=${TARGET} --sysroot=${SYSROOT})

function(run out)
  execute_process(COMMAND ${compiler} ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${compiler} ${ARGN} failed:\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# The compiler's own headers (stddef.h and the like) are its, not the C library's.
run(resource_dir -print-resource-dir)
string(STRIP "${resource_dir}" resource_dir)
run(search -E -v probe.cpp -o probe.ii)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
       include_dirs "${search}")
string(REGEX REPLACE "\n *" ";" include_dirs "${include_dirs}")
run(compiled -c probe.cpp -o probe.o)
run(trace ${link_flags} -Wl,--trace probe.o -o probe)
string(REPLACE "\n" ";" linked "${trace}")

set(outside)
foreach(path IN LISTS include_dirs linked)
  string(STRIP "${path}" path)
  if(path STREQUAL "")
    continue()
  endif()
  get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${WORK_DIR})
  if(path STREQUAL "${WORK_DIR}/probe.o")
    continue()
  endif()
  string(FIND "${path}" "${SYSROOT}/" in_root)
  string(FIND "${path}" "${resource_dir}/" in_compiler)
  if(NOT in_root EQUAL 0 AND NOT in_compiler EQUAL 0)
    list(APPEND outside "${path}")
  endif()
endforeach()
if(outside)
  string(REPLACE ";" "\n  " outside "${outside}")
  message(FATAL_ERROR "taken from outside ${SYSROOT}:\n  ${outside}")
endif()
if(NOT linked MATCHES "${SYSROOT}/lib/[^;]*/libc\\.so\\.6")
  message(FATAL_ERROR "the link did not take the root's libc.so.6:\n${trace}")
endif()
message(STATUS "headers, start files and libraries all come from ${SYSROOT}")

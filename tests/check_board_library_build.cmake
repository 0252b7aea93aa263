cmake_minimum_required(VERSION 3.16)
# Builds the project against a libspcdev.so from outside, as against the
# board's own, and checks that the stand-in is then neither built nor
# installed and that the program runs with that library. Also checks that
# LD_LIBRARY_PATH makes the program from the outer build (BUILT_PROGRAM) load
# that library in place of the one from its build tree, and that neither
# program loads a libspcdev.so planted in the directory it runs in.
# Usage: cmake -DSOURCE_DIR=<src> -DWORK_DIR=<scratch> -DLIBRARY=<libspcdev.so>
#        -DBUILT_PROGRAM=<dual_mipi_min of the outer build>
#        -DPLANTED_LIBRARY=<a libspcdev.so that leaves a mark file when loaded>
#        -DVERSIONED_LIBRARY_DIR=<dir of a libspcdev.so.1 whose SONAME is libspcdev.so.1>
#        [-DTOOLCHAIN=<file> [-DSYSROOT=<root>] -DGLIBC_VERSION_LIMIT=<x.y>]
#        [-DEMULATOR=<cmd;args>] [-DMACHINE=<readelf machine>]
#        [-DFLAGS=<-Dvar=value;...>]  (the outer build's flags, sanitizers included)
#        -P check_board_library_build.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(board_dir ${WORK_DIR}/board)
set(build_dir ${WORK_DIR}/build)
set(run_dir ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${board_dir} ${run_dir})
file(COPY ${LIBRARY} DESTINATION ${board_dir})

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()

set(toolchain_option)
if(TOOLCHAIN)
  set(toolchain_option -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  if(SYSROOT)
    list(APPEND toolchain_option -DCMAKE_SYSROOT=${SYSROOT})
  endif()
  list(APPEND toolchain_option -DGLIBC_VERSION_LIMIT=${GLIBC_VERSION_LIMIT})
endif()
# A mistyped path fails the configure and is not kept for the next one.
set(typo_build ${WORK_DIR}/typo-build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${typo_build} -DBUILD_TESTING=OFF
                        -DSPCDEV_LIBRARY=${board_dir}/libspcdve.so ${toolchain_option} ${FLAGS}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed OR NOT output MATCHES "SPCDEV_LIBRARY: no such file")
  message(FATAL_ERROR "a mistyped SPCDEV_LIBRARY did not fail the configure:\n${output}")
endif()
run_step("configure after a mistyped SPCDEV_LIBRARY" ${CMAKE_COMMAND} -S ${SOURCE_DIR}
         -B ${typo_build} ${toolchain_option})
file(REMOVE_RECURSE ${typo_build})

run_step(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build_dir} -DBUILD_TESTING=OFF
         -DSPCDEV_LIBRARY=${board_dir}/libspcdev.so ${toolchain_option} ${FLAGS})
run_step(build ${CMAKE_COMMAND} --build ${build_dir})

file(GLOB_RECURSE built_libraries ${build_dir}/libspcdev.so*)
if(built_libraries)
  message(FATAL_ERROR "the stand-in was built beside the board's library: ${built_libraries}")
endif()
set(glibc_option)
if(TOOLCHAIN)
  set(glibc_option -DGLIBC_VERSION_LIMIT=${GLIBC_VERSION_LIMIT})
endif()
run_step("binary check" ${CMAKE_COMMAND} -DPROGRAM=${build_dir}/dual_mipi_min -DMACHINE=${MACHINE}
         -DNO_RUN_PATH=ON ${glibc_option} -P ${CMAKE_CURRENT_LIST_DIR}/check_binaries.cmake)

# Each run of a program has the black-box runner's time limit, so that one
# that hangs fails the test at once instead of holding the suite.
set(run_limit 30)

# The program completes a capture with the library in library_dir, in run_dir.
function(expect_capture program library_dir what)
  file(REMOVE ${run_dir}/cam0_1920x1080_nv12.yuv ${run_dir}/cam1_1920x1080_nv12.yuv)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${library_dir}
                          ${EMULATOR} ${program}
                  WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  TIMEOUT ${run_limit})
  if(NOT status EQUAL 0 OR NOT output MATCHES "\ndone\n$")
    message(FATAL_ERROR "the program did not complete with ${what} (status ${status}):\n${output}")
  endif()
  foreach(file cam0_1920x1080_nv12.yuv cam1_1920x1080_nv12.yuv)
    file(SIZE ${run_dir}/${file} size)
    if(NOT size EQUAL 3110400)
      message(FATAL_ERROR "with ${what}, ${file} holds ${size} bytes")
    endif()
  endforeach()
endfunction()

expect_capture(${build_dir}/dual_mipi_min ${board_dir} "the library")

file(MAKE_DIRECTORY ${WORK_DIR}/override)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${board_dir} LD_DEBUG=libs
                        ${EMULATOR} ${BUILT_PROGRAM}
                WORKING_DIRECTORY ${WORK_DIR}/override RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_VARIABLE loader_log TIMEOUT ${run_limit})
string(FIND "${loader_log}" "init: ${board_dir}/libspcdev.so" loaded_from_board)
if(NOT status EQUAL 0 OR loaded_from_board EQUAL -1)
  message(FATAL_ERROR "LD_LIBRARY_PATH did not put ${board_dir}/libspcdev.so in place of "
                      "the build tree's (status ${status}):\n${loader_log}")
endif()

# The board has no copy of the library where the build found it: a program
# whose run path led there, or to the current directory, would take the
# planted one. The plain build-tree program must still take the stand-in.
set(planted_dir ${WORK_DIR}/planted)
set(mark ${planted_dir}/planted_library_ran)
file(RENAME ${board_dir} ${WORK_DIR}/board_moved_away)
file(COPY ${PLANTED_LIBRARY} DESTINATION ${planted_dir})
# An empty run path entry would find this before the system's C library.
file(WRITE ${planted_dir}/libc.so.6 "not a library\n")
foreach(program ${build_dir}/dual_mipi_min ${BUILT_PROGRAM})
  file(REMOVE ${mark})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${EMULATOR} ${program}
                  WORKING_DIRECTORY ${planted_dir} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${run_limit})
  if(EXISTS ${mark})
    message(FATAL_ERROR "${program} loaded the libspcdev.so planted in its working directory "
                        "(status ${status}):\n${output}")
  endif()
  if(program STREQUAL BUILT_PROGRAM AND NOT output MATCHES "\ndone\n$")
    message(FATAL_ERROR "${program} did not complete with the stand-in beside it:\n${output}")
  endif()
endforeach()
# The plant does leave its mark when a program is pointed at it (without the
# false C library, which would stop the loader first).
file(REMOVE ${planted_dir}/libc.so.6)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${planted_dir}
                        ${EMULATOR} ${build_dir}/dual_mipi_min
                WORKING_DIRECTORY ${planted_dir} OUTPUT_QUIET ERROR_QUIET TIMEOUT ${run_limit})
if(NOT EXISTS ${mark})
  message(FATAL_ERROR "the planted library leaves no mark even when loaded on purpose")
endif()

# The program, built against what, needs the library by its SONAME,
# libspcdev.so.1.
function(expect_needed program what)
  execute_process(COMMAND readelf -d ${program} OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "\\(NEEDED\\) +Shared library: \\[libspcdev\\.so\\.1\\]")
    message(FATAL_ERROR
            "built against ${what}, the program does not need libspcdev.so.1:\n${dynamic}")
  endif()
endfunction()

# A board library with a versioned SONAME, libspcdev.so.1, named as
# `ldconfig -p` names it and alone in its directory, as a runtime package
# leaves it: the program needs it by that name, and the board build's own
# ctest says so.
set(versioned_dir ${WORK_DIR}/versioned-board)
set(versioned_build ${WORK_DIR}/versioned-build)
file(COPY ${VERSIONED_LIBRARY_DIR}/libspcdev.so.1 DESTINATION ${versioned_dir})
run_step("configure against libspcdev.so.1" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${versioned_build}
         -DSPCDEV_LIBRARY=${versioned_dir}/libspcdev.so.1 ${toolchain_option} ${FLAGS})
run_step("build against libspcdev.so.1" ${CMAKE_COMMAND} --build ${versioned_build})
expect_needed(${versioned_build}/dual_mipi_min "libspcdev.so.1 alone")
# Its package's reproducibility is the outer build's own test already.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure
                        -E package_is_the_same_from_two_build_directories
                WORKING_DIRECTORY ${versioned_build}
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the board build's ctest fails against libspcdev.so.1:\n${output}")
endif()
expect_capture(${versioned_build}/dual_mipi_min ${versioned_dir} libspcdev.so.1)
# Named by the link beside it, libspcdev.so, as a development package
# leaves it, the program still needs it by its SONAME.
set(linked_dir ${WORK_DIR}/versioned-board-linked)
set(linked_build ${WORK_DIR}/versioned-linked-build)
file(COPY ${VERSIONED_LIBRARY_DIR}/libspcdev.so.1 DESTINATION ${linked_dir})
file(CREATE_LINK libspcdev.so.1 ${linked_dir}/libspcdev.so SYMBOLIC)
run_step("configure against the link libspcdev.so" ${CMAKE_COMMAND} -S ${SOURCE_DIR}
         -B ${linked_build} -DBUILD_TESTING=OFF -DSPCDEV_LIBRARY=${linked_dir}/libspcdev.so
         ${toolchain_option} ${FLAGS})
run_step("build against the link libspcdev.so" ${CMAKE_COMMAND} --build ${linked_build}
         --target dual_mipi_min)
expect_needed(${linked_build}/dual_mipi_min "the link libspcdev.so to libspcdev.so.1")

run_step(install ${CMAKE_COMMAND} --install ${build_dir} --prefix ${WORK_DIR}/prefix)
run_step("stand-in install" ${CMAKE_COMMAND} --install ${build_dir} --prefix ${WORK_DIR}/prefix
         --component standin)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/prefix ${WORK_DIR}/prefix/*)
list(SORT installed)
string(CONCAT expected "bin/dual_mipi_min;bin/dual_mipi_min_check;bin/dual_mipi_min_soak;"
       "lib/dual_mipi_min/libspcdev_trace.so;"
       "share/man/man1/dual_mipi_min.1.gz;share/man/man1/dual_mipi_min_check.1.gz;"
       "share/man/man1/dual_mipi_min_soak.1.gz")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed against the board's library: ${installed}")
endif()
message(STATUS "board library build checks out")

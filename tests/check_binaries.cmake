cmake_minimum_required(VERSION 3.16)
# Checks the ELF files that ship: the program must take the camera library
# from the loader (NEEDED libspcdev.so, RUNPATH not RPATH, none of its calls
# defined inside), and the stand-in and the tracer must export exactly the
# five calls, the tracer with no run path. No run path of any program checked
# may hold an empty or relative entry, which the loader would resolve against
# the current directory; NO_RUN_PATH asks that the program have none at all.
# The program needs the camera library by its SONAME, or by the name of the
# library's file when it has none: LINKED_LIBRARY names the library it was
# linked against when that is not the stand-in LIBRARY. The frame checker, CHECKER, has no run
# path and, cross-built, needs the C library and its maths library alone;
# so does the soak, SOAK, which links the checker's code (libm where it must).
# Every one of them is hardened: bound at load time (BIND_NOW), with a
# read-only relocation segment and a stack that is not executable, the
# programs PIE, each calling the stack protector and, where the build
# optimises (FORTIFIED), fortified C library functions.
# Usage: cmake -DPROGRAM=<exe> [-DLIBRARY=<libspcdev.so>] [-DLINKED_LIBRARY=<libspcdev.so>]
#        [-DMACHINE=<readelf machine>] [-DNO_RUN_PATH=ON] [-DOTHER_PROGRAMS=<exe;...>]
#        [-DTRACER=<libspcdev_trace.so>] [-DCHECKER=<dual_mipi_min_check>] [-DSOAK=<dual_mipi_min_soak>]
#        [-DGLIBC_VERSION_LIMIT=<x.y>] [-DFORTIFIED=ON] -P check_binaries.cmake
set(calls sp_init_vio_module sp_open_camera_v2 sp_vio_get_frame sp_vio_close sp_release_vio_module)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/elf_reading.cmake)

# The names of the global symbols a file defines (section index not UND), from
# its dynamic symbol table (--dyn-syms) or all its tables (--syms).
function(defined_symbols file tables out)
  readelf(table ${tables} ${file})
  string(REGEX MATCHALL "\n[^\n]*" rows "${table}")
  set(names)
  foreach(row IN LISTS rows)
    if(row MATCHES "^\n +[0-9]+: [0-9a-f]+ +[0-9]+ (FUNC|OBJECT|NOTYPE|IFUNC) +(GLOBAL|WEAK) +DEFAULT +([0-9]+|ABS) ([^ @]+)")
      list(APPEND names ${CMAKE_MATCH_4})
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS PROGRAM CHECKER SOAK)
  readelf(header -h ${file})
  if(MACHINE AND NOT header MATCHES "Machine: +${MACHINE}\n")
    message(FATAL_ERROR "${file} is not built for ${MACHINE}:\n${header}")
  endif()
endforeach()
foreach(file IN LISTS CHECKER SOAK)
  readelf(checker_dynamic -d ${file})
  if(checker_dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
    message(FATAL_ERROR "${file} has a run path, where it should have none: ${CMAKE_MATCH_0}")
  endif()
endforeach()

set(camera_library_name libspcdev.so)
if(NOT LINKED_LIBRARY)
  set(LINKED_LIBRARY ${LIBRARY})
endif()
if(LINKED_LIBRARY)
  dynamic_names(${LINKED_LIBRARY} SONAME soname)
  if(soname)
    set(camera_library_name ${soname})
  else()
    get_filename_component(camera_library_name ${LINKED_LIBRARY} NAME)
  endif()
endif()
readelf(dynamic -d ${PROGRAM})
dynamic_names(${PROGRAM} NEEDED program_needed)
if(NOT camera_library_name IN_LIST program_needed)
  message(FATAL_ERROR "${PROGRAM} does not list ${camera_library_name} as NEEDED:\n${dynamic}")
endif()
if(dynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "${PROGRAM} has an RPATH, which LD_LIBRARY_PATH cannot override")
endif()
if(NO_RUN_PATH AND dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
  message(FATAL_ERROR "${PROGRAM} has a run path, where it should have none: ${CMAKE_MATCH_0}")
endif()

# Entries of a run path are absolute, or relative to the file itself through $ORIGIN.
foreach(file IN LISTS PROGRAM OTHER_PROGRAMS)
  readelf(file_dynamic -d ${file})
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\) +Library r[a-z]*path: \\[[^]\n]*\\]" run_paths
         "${file_dynamic}")
  foreach(run_path IN LISTS run_paths)
    string(REGEX REPLACE "^.*\\[(.*)\\]$" "\\1" entries "${run_path}")
    # An empty entry anywhere, even the whole path, is the current directory.
    set(padded ":${entries}:")
    if(padded MATCHES "::")
      message(FATAL_ERROR "${file} has an empty run path entry: [${entries}]")
    endif()
    string(REPLACE ":" ";" entry_list "${entries}")
    foreach(entry IN LISTS entry_list)
      if(NOT entry MATCHES "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
        message(FATAL_ERROR "${file} has a relative run path entry: ${entry} in [${entries}]")
      endif()
    endforeach()
  endforeach()
endforeach()

# A cross-built program needs nothing beyond the target's C library and the
# camera library, and no symbol version newer than the target's glibc. The
# C library's own loader counts as part of it: on aarch64 the stack
# protector's guard lives there (ld-linux-aarch64.so.1, GLIBC_2.17).
function(needed_beyond_the_loader file out)
  dynamic_names(${file} NEEDED names)
  list(FILTER names EXCLUDE REGEX "^ld-linux[-a-z0-9_]*\\.so\\.[0-9]+$")
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
if(GLIBC_VERSION_LIMIT)
  set(expected_needed libc.so.6 ${camera_library_name})
  list(SORT expected_needed)
  needed_beyond_the_loader(${PROGRAM} program_needed)
  if(NOT program_needed STREQUAL expected_needed)
    message(FATAL_ERROR "${PROGRAM} needs [${program_needed}], not only ${camera_library_name} and libc.so.6")
  endif()
  # The stand-in, too, needs the C library alone, whichever driver linked it.
  if(LIBRARY)
    needed_beyond_the_loader(${LIBRARY} library_needed)
    if(NOT library_needed STREQUAL "libc.so.6")
      message(FATAL_ERROR "${LIBRARY} needs [${library_needed}], not only libc.so.6")
    endif()
  endif()
  # The checker needs the C library and its maths library (log10 for PSNR),
  # the soak the C library and libm where it must, both libpng where they
  # were built with it.
  foreach(file IN LISTS CHECKER SOAK)
    needed_beyond_the_loader(${file} checker_needed)
    set(expected_checker_needed libc.so.6 libm.so.6)
    if("${file}" STREQUAL "${SOAK}")
      list(REMOVE_ITEM checker_needed libm.so.6)
      set(expected_checker_needed libc.so.6)
    endif()
    if(CHECKER_PNG)
      list(APPEND expected_checker_needed libpng16.so.16)
    endif()
    list(SORT checker_needed)
    list(SORT expected_checker_needed)
    if(NOT checker_needed STREQUAL expected_checker_needed)
      message(FATAL_ERROR "${file} needs [${checker_needed}], not [${expected_checker_needed}]")
    endif()
  endforeach()
  foreach(file IN LISTS PROGRAM TRACER CHECKER SOAK)
    newest_glibc_version(${file} newest)
    if(newest VERSION_GREATER GLIBC_VERSION_LIMIT)
      message(FATAL_ERROR "${file} needs GLIBC_${newest}, newer than the target's GLIBC_${GLIBC_VERSION_LIMIT}")
    endif()
    message(STATUS "${file} needs GLIBC_${newest} at most; the target has ${GLIBC_VERSION_LIMIT}")
  endforeach()
  # The tracer needs the C library, and before glibc 2.34 libdl for dlsym.
  if(TRACER)
    needed_beyond_the_loader(${TRACER} tracer_needed)
    list(REMOVE_ITEM tracer_needed libc.so.6 libdl.so.2)
    if(tracer_needed)
      message(FATAL_ERROR "${TRACER} needs [${tracer_needed}] beyond libc.so.6 and libdl.so.2")
    endif()
  endif()
endif()

# What Debian's hardening-check asks of a binary, seen with readelf alone.
function(expect_hardened file)
  readelf(hardening -h -l -d --dyn-syms ${file})
  if(NOT hardening MATCHES "\\(FLAGS\\) +BIND_NOW|\\(FLAGS_1\\) +Flags:[^\n]* NOW")
    message(FATAL_ERROR "${file} is not bound at load time (-z now)")
  endif()
  if(NOT hardening MATCHES "\n +GNU_RELRO ")
    message(FATAL_ERROR "${file} has no read-only relocation segment (-z relro)")
  endif()
  if(NOT hardening MATCHES "\n +GNU_STACK +[^\n]* RW +[0-9]")
    message(FATAL_ERROR "${file} has no stack segment, or an executable one")
  endif()
  if(NOT hardening MATCHES " UND __stack_chk_fail(@|\n)")
    message(FATAL_ERROR "${file} calls no stack protector (-fstack-protector-strong)")
  endif()
  if(FORTIFIED AND NOT hardening MATCHES " UND __[a-z0-9_]+_chk(@|\n)")
    message(FATAL_ERROR "${file} calls no fortified function (-D_FORTIFY_SOURCE=2)")
  endif()
  if(ARGN STREQUAL "PIE" AND (NOT hardening MATCHES "Type: +DYN "
                              OR NOT hardening MATCHES "\\(FLAGS_1\\) +Flags:[^\n]* PIE"))
    message(FATAL_ERROR "${file} is not a position-independent executable")
  endif()
endfunction()
foreach(program IN LISTS PROGRAM CHECKER SOAK)
  expect_hardened(${program} PIE)
endforeach()
foreach(library IN LISTS LIBRARY TRACER)
  expect_hardened(${library})
endforeach()

defined_symbols(${PROGRAM} --syms program_symbols)
foreach(call IN LISTS calls)
  if(call IN_LIST program_symbols)
    message(FATAL_ERROR "${PROGRAM} defines ${call} itself")
  endif()
endforeach()

set(expected ${calls})
list(SORT expected)
foreach(library IN LISTS LIBRARY TRACER)
  defined_symbols(${library} --dyn-syms library_symbols)
  if(NOT library_symbols STREQUAL expected)
    message(FATAL_ERROR "${library} exports [${library_symbols}], not exactly [${expected}]")
  endif()
endforeach()
# Preloaded into the program, the tracer must not bring a run path either.
if(TRACER)
  readelf(tracer_dynamic -d ${TRACER})
  if(tracer_dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
    message(FATAL_ERROR "${TRACER} has a run path, where it should have none: ${CMAKE_MATCH_0}")
  endif()
endif()
message(STATUS "binaries check out")

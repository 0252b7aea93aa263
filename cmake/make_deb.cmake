cmake_minimum_required(VERSION 3.16)
# Makes the Debian package from a build, as cmake/packaging.cmake's package
# target asks, with the settings that it wrote.
# Usage: cmake -DSETTINGS=<build>/debian/package_settings.cmake -P make_deb.cmake
include(${SETTINGS})
include(${CMAKE_CURRENT_LIST_DIR}/elf_reading.cmake)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "make_deb: ${what} failed:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGING_DIR})
foreach(component program trace debian)
  run_step("installing the ${component} component"
           ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGING_DIR}/usr
           --component ${component})
endforeach()

# Stripped as dh_strip strips a program: debugging symbols and the compiler's
# notes go, the build ID stays.
set(newest_glibc 0)
set(needs_libpng OFF)
foreach(program IN LISTS PROGRAMS)
  set(staged ${STAGING_DIR}/usr/bin/${program})
  run_step("stripping ${program}" ${STRIP} --remove-section=.comment --remove-section=.note
           ${staged})
  newest_glibc_version(${staged} program_glibc)
  if(program_glibc VERSION_GREATER newest_glibc)
    set(newest_glibc ${program_glibc})
  endif()
  dynamic_names(${staged} NEEDED program_needed)
  if("libpng16.so.16" IN_LIST program_needed)
    set(needs_libpng ON)
  endif()
endforeach()
# A shared library as dh_strip strips one: its symbols beyond those it
# exports go too.
foreach(library IN LISTS LIBRARIES)
  set(staged ${STAGING_DIR}/usr/${library})
  run_step("stripping ${library}" ${STRIP} --remove-section=.comment --remove-section=.note
           --strip-unneeded ${staged})
  newest_glibc_version(${staged} library_glibc)
  if(library_glibc VERSION_GREATER newest_glibc)
    set(newest_glibc ${library_glibc})
  endif()
endforeach()
# libpng for the checker's pictures, where it was built with it: Debian's
# package, at the version its shlibs file asks for, or the package's name
# in releases since its 64-bit time change.
set(depends "libc6 (>= ${newest_glibc})")
if(needs_libpng)
  string(APPEND depends ", libpng16-16 (>= 1.6.2-1) | libpng16-16t64")
endif()

# md5sums and Installed-Size, over the staged files in a fixed order.
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false RELATIVE ${STAGING_DIR} ${STAGING_DIR}/*)
list(SORT staged_files)
set(md5sums "")
set(installed_bytes 0)
foreach(file IN LISTS staged_files)
  file(MD5 ${STAGING_DIR}/${file} sum)
  string(APPEND md5sums "${sum}  ${file}\n")
  file(SIZE ${STAGING_DIR}/${file} size)
  math(EXPR installed_bytes "${installed_bytes} + ${size}")
endforeach()
math(EXPR installed_kib "(${installed_bytes} + 1023) / 1024")
file(MAKE_DIRECTORY ${STAGING_DIR}/DEBIAN)
file(WRITE ${STAGING_DIR}/DEBIAN/md5sums "${md5sums}")
# The boot service's maintainer scripts, executable whatever the umask or
# the source tree's modes.
file(COPY ${MAINTAINER_SCRIPTS} DESTINATION ${STAGING_DIR}/DEBIAN
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
file(WRITE ${STAGING_DIR}/DEBIAN/control
     "${CONTROL_FIELDS}Installed-Size: ${installed_kib}\nDepends: ${depends}\n")

# The package test hands the staged tree to another user first, as a build
# by that user leaves it, to see that the archive's owner is root all the
# same.
if(STAGED_OWNER)
  run_step("handing the staged files to ${STAGED_OWNER}" chown -R ${STAGED_OWNER} ${STAGING_DIR})
endif()

# Every staged file dated SOURCE_DATE_EPOCH, also one made before it (dpkg-deb
# clamps only later times); dpkg-deb dates the archive's members so too, and
# makes root their owner.
run_step("dating the staged files" find ${STAGING_DIR} -exec touch -h -d @${SOURCE_DATE_EPOCH} {} +)
set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
file(REMOVE ${PACKAGE_FILE})
run_step("dpkg-deb" ${DPKG_DEB} --root-owner-group -Zgzip -z9 --build ${STAGING_DIR} ${PACKAGE_FILE})
message(STATUS "make_deb: ${PACKAGE_FILE}")

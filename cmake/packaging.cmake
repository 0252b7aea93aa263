# The Debian package, from any build: `cmake --build <build> --target package`
# gives dual-mipi-min_<version>_<arch>.deb in <build>. It holds the program,
# the frame checker and the soak, stripped, their manual pages, the call
# tracer in lib/dual_mipi_min, the copyright and the changelog: the program,
# trace and debian components; and the boot soak's systemd unit, off until
# enabled, with its maintainer scripts. The stand-in stays out; the board's
# camera library comes with the board.

set(DEB_MAINTAINER "The dual_mipi_min developers <dual-mipi-min@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")

# The target's architecture in Debian's names, from the toolchain.
set(deb_architectures aarch64=arm64 arm64=arm64 x86_64=amd64 AMD64=amd64 armv7l=armhf
    i686=i386 i386=i386 riscv64=riscv64 ppc64le=ppc64el s390x=s390x)
set(deb_architecture)
foreach(pair IN LISTS deb_architectures)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 processor)
  if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
    list(GET pair 1 deb_architecture)
  endif()
endforeach()
if(NOT deb_architecture)
  message(STATUS "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: no package target")
  return()
endif()

# The package's one time, as Debian's reproducible builds have it:
# SOURCE_DATE_EPOCH when it is set at configure time, else the last commit's
# time, else 0 for sources outside git. It dates the changelog and every
# member of the archive, so that the same commit gives the same package at
# any time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE git_failed
                    OUTPUT_VARIABLE source_date_epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT GIT_FOUND OR git_failed OR NOT source_date_epoch MATCHES "^[0-9]+$")
    set(source_date_epoch 0)
  endif()
endif()
if(NOT source_date_epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH: not a number of seconds: ${source_date_epoch}")
endif()
# string(TIMESTAMP) reads the variable itself; the day and month names it
# gives are the C locale's whatever the build's locale.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
else()
  set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

# Debian's documents: the copyright in its machine-readable format, with the
# licence text from LICENSE after its title and copyright line (each line
# indented, blank lines as " ."), and the changelog, both installed only for
# the package.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license_text " ${license}")
string(APPEND license_text "\n")
file(WRITE ${CMAKE_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dual_mipi_min

Files: *
Copyright: 2026 The dual_mipi_min developers
License: Expat
${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog
               @ONLY)
add_gzipped_file(debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog
                 ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION share/doc/dual-mipi-min COMPONENT debian EXCLUDE_FROM_ALL)
# The boot soak's service, off until enabled, for the package alone: its
# ExecStart= names /usr/bin, where the package puts the soak. lintian's
# word on it, that no init.d script goes with it, is answered in the
# overrides.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dual-mipi-min-boot-soak.service
        DESTINATION lib/systemd/system COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides RENAME dual-mipi-min
        DESTINATION share/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)

# `cmake --build <build> --target package`: installs the program, trace and
# debian components into a staging root (the debian component: the
# copyright, the changelog and the boot soak's systemd unit), adds the
# maintainer scripts of the unit as dh_installsystemd --no-enable --no-start
# writes them, strips the programs and the tracer as Debian's dh_strip
# does, writes the control file and md5sums, and builds the archive with
# dpkg-deb, Debian's own tool, under umask 022 and SOURCE_DATE_EPOCH, so that
# the same commit gives the same bytes in any build directory, at any time.
# Depends is read from the staged programs: the C library at the newest
# GLIBC_ version that any of them needs, and libpng where the checker needs it. No dependency on the camera library: its
# package name is the board maker's.
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(STATUS "No dpkg-deb: no package target")
  return()
endif()
# Where the package target exists, for the tests of its package.
set(DEB_PACKAGE_ARCHITECTURE ${deb_architecture})
set(deb_package_file ${CMAKE_BINARY_DIR}/dual-mipi-min_${PROJECT_VERSION}_${deb_architecture}.deb)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/debian/package_settings.cmake CONTENT
"set(BUILD_DIR \"${CMAKE_BINARY_DIR}\")
set(STAGING_DIR \"${CMAKE_BINARY_DIR}/debian/staging\")
set(PACKAGE_FILE \"${deb_package_file}\")
set(PROGRAMS dual_mipi_min dual_mipi_min_check dual_mipi_min_soak)
set(LIBRARIES lib/dual_mipi_min/libspcdev_trace.so)
set(MAINTAINER_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/preinst ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(DPKG_DEB \"${DPKG_DEB}\")
set(STRIP \"${CMAKE_STRIP}\")
set(SOURCE_DATE_EPOCH ${source_date_epoch})
set(CONTROL_FIELDS
\"Package: dual-mipi-min
Version: ${PROJECT_VERSION}
Architecture: ${deb_architecture}
Maintainer: ${DEB_MAINTAINER}
Section: video
Priority: optional
Description: capture one frame from each of a board's two MIPI cameras
 dual_mipi_min brings up both MIPI cameras of a 64-bit Arm board through the
 board's camera library, libspcdev.so, takes one 1920x1080 NV12 frame from
 each, writes each frame as a raw file into the current directory, tears both
 cameras down, and tells by its exit status where the run stopped.
 .
 It is for people at the board's shell and for scripts that check that both
 cameras deliver frames. dual_mipi_min_check then tells whether the saved
 frames are real pictures, or a buffer never filled, a stuck colour, a
 luma-only frame, rows written with another stride, or one frame saved for
 both cameras. dual_mipi_min_soak runs the capture many times, each run under
 a time limit and with the call tracer libspcdev_trace.so preloaded, and
 tells which runs failed, and how: a failing call, a hang or a crash in a
 named call, or a frame the checker fails; its boot service,
 dual-mipi-min-boot-soak, off until enabled, runs one capture at each boot
 for a soak across power cycles. The camera library comes with the board.
\")
")
add_custom_target(package
  COMMAND sh -c "umask 022 && exec \"$0\" -DSETTINGS=\"$1\" -P \"$2\""
          ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}/debian/package_settings.cmake
          ${PROJECT_SOURCE_DIR}/cmake/make_deb.cmake
  COMMENT "Making ${deb_package_file}"
  VERBATIM)
add_dependencies(package dual_mipi_min dual_mipi_min_check dual_mipi_min_soak spcdev_trace
                 manual_page checker_manual_page soak_manual_page debian_changelog)

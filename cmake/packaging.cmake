# The Debian package, from any build: `cmake --build <build> --target package`
# gives dual-mipi-min_<version>_<arch>.deb in <build>. It holds the program
# and the frame checker, stripped, their manual pages, the copyright and the
# changelog: the program
# component and the debian component. The stand-in and the tracer stay out;
# the board's camera library comes with the board.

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

# Depends: the C library, from the newest GLIBC_ version that the built
# program or the checker needs, read when the package is made. No dependency
# on the camera library: its package name is the board maker's.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/debian/package_depends.cmake CONTENT
"include(${PROJECT_SOURCE_DIR}/cmake/elf_reading.cmake)
newest_glibc_version($<TARGET_FILE:dual_mipi_min> newest_glibc)
newest_glibc_version($<TARGET_FILE:dual_mipi_min_check> checker_glibc)
if(checker_glibc VERSION_GREATER newest_glibc)
  set(newest_glibc \${checker_glibc})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"libc6 (>= \${newest_glibc})\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dual-mipi-min)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The dual_mipi_min developers")
set(CPACK_PACKAGE_CONTACT ${DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME dual-mipi-min)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"capture one frame from each of a board's two MIPI cameras
dual_mipi_min brings up both MIPI cameras of a 64-bit Arm board through the
board's camera library, libspcdev.so, takes one 1920x1080 NV12 frame from
each, writes each frame as a raw file into the current directory, tears both
cameras down, and tells by its exit status where the run stopped.
.
It is for people at the board's shell and for scripts that check that both
cameras deliver frames. dual_mipi_min_check then tells whether the saved
frames are real pictures, or a buffer never filled, a stuck colour, a
luma-only frame, rows written with another stride, or one frame saved for
both cameras. The camera library comes with the board.")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/debian/package_depends.cmake)
include(CPack)

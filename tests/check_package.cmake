cmake_minimum_required(VERSION 3.16)
# Makes the Debian package of a build and checks it with dpkg-deb: its name,
# version and architecture; exactly the program, the checker and the soak,
# their manual pages, the tracer in usr/lib/dual_mipi_min, the copyright and
# the changelog; the programs and the tracer stripped, without a run path,
# and needing the same libraries and GLIBC_ versions as the built ones;
# Depends on the C library that they need, and libpng where the checker
# needs it, and on nothing else; the boot service, its unit and maintainer
# scripts, through systemctl --root, systemd-analyze verify and lintian
# where they are given.
# Usage: cmake -DBUILD_DIR=<build> -DPROGRAM=<built dual_mipi_min>
#        -DCHECKER=<built dual_mipi_min_check> -DSOAK=<built dual_mipi_min_soak>
#        -DTRACER=<built libspcdev_trace.so> -DVERSION=<x.y>
#        -DARCHITECTURE=<Debian architecture> -DWORK_DIR=<scratch>
#        [-DSYSTEMCTL=<systemctl>] [-DSYSTEMD_ANALYZE=<systemd-analyze>]
#        [-DLINTIAN_CHECK=<tools/ci/lintian_check.sh>] -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/elf_reading.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(package ${BUILD_DIR}/dual-mipi-min_${VERSION}_${ARCHITECTURE}.deb)
file(REMOVE ${package})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target package
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed OR NOT EXISTS ${package})
  message(FATAL_ERROR "the package target did not make ${package}:\n${output}")
endif()
# Made again from a staged tree that another user owns, as when someone
# other than root builds it (CI runs as root): its files are root's all the
# same.
execute_process(COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE)
set(owner_option)
if(user_id STREQUAL "0")
  set(owner_option -DSTAGED_OWNER=nobody)
endif()
execute_process(COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" ${CMAKE_COMMAND}
                        -DSETTINGS=${BUILD_DIR}/debian/package_settings.cmake ${owner_option}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/make_deb.cmake
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the package could not be made from a tree owned by another user:\n${output}")
endif()


function(dpkg_deb out)
  execute_process(COMMAND dpkg-deb ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE text
                  ERROR_VARIABLE text)
  if(failed)
    message(FATAL_ERROR "dpkg-deb ${ARGN} failed:\n${text}")
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(package_glibc 0)
foreach(built ${PROGRAM} ${CHECKER} ${SOAK} ${TRACER})
  newest_glibc_version(${built} built_glibc)
  if(built_glibc VERSION_GREATER package_glibc)
    set(package_glibc ${built_glibc})
  endif()
endforeach()
set(package_depends "libc6 (>= ${package_glibc})")
dynamic_names(${CHECKER} NEEDED checker_needed)
if("libpng16.so.16" IN_LIST checker_needed)
  string(APPEND package_depends ", libpng16-16 (>= 1.6.2-1) | libpng16-16t64")
endif()
dpkg_deb(depends --field ${package} Depends)
if(NOT depends STREQUAL package_depends)
  message(FATAL_ERROR "${package}: Depends is \"${depends}\", not \"${package_depends}\"")
endif()
foreach(field_value "Package|dual-mipi-min" "Version|${VERSION}" "Architecture|${ARCHITECTURE}")
  string(REGEX REPLACE "[|].*" "" field "${field_value}")
  string(REGEX REPLACE "^[^|]*[|]" "" expected "${field_value}")
  dpkg_deb(value --field ${package} ${field})
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "${package}: ${field} is \"${value}\", not \"${expected}\"")
  endif()
endforeach()
foreach(field Recommends Suggests Pre-Depends Conflicts Provides)
  dpkg_deb(value --field ${package} ${field})
  if(NOT value STREQUAL "")
    message(FATAL_ERROR "${package} declares ${field}: ${value}")
  endif()
endforeach()

dpkg_deb(listing --contents ${package})
# Every member root's, whoever built it.
string(REGEX MATCHALL "\n?[^ \n]+ [^ /\n]+/[^ \n]+ " owner_columns "\n${listing}")
foreach(column IN LISTS owner_columns)
  if(NOT column MATCHES " root/root $")
    message(FATAL_ERROR "${package} has a member not owned by root/root:\n${listing}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]* \\./[^\n]*[^/\n](\n|$)" file_rows "${listing}")
set(files)
foreach(row IN LISTS file_rows)
  string(REGEX REPLACE "^.* \\./([^\n]*)\n?$" "\\1" file "${row}")
  list(APPEND files ${file})
endforeach()
list(SORT files)
set(unit dual-mipi-min-boot-soak.service)
set(expected_files usr/bin/dual_mipi_min usr/bin/dual_mipi_min_check usr/bin/dual_mipi_min_soak
    usr/lib/dual_mipi_min/libspcdev_trace.so usr/lib/systemd/system/${unit}
    usr/share/doc/dual-mipi-min/changelog.gz usr/share/doc/dual-mipi-min/copyright
    usr/share/lintian/overrides/dual-mipi-min
    usr/share/man/man1/dual_mipi_min.1.gz usr/share/man/man1/dual_mipi_min_check.1.gz
    usr/share/man/man1/dual_mipi_min_soak.1.gz)
if(NOT files STREQUAL expected_files)
  message(FATAL_ERROR "${package} holds [${files}], not exactly [${expected_files}]")
endif()

dpkg_deb(unpacked -x ${package} ${WORK_DIR})
foreach(built ${PROGRAM} ${CHECKER} ${SOAK} ${TRACER})
  get_filename_component(name ${built} NAME)
  set(packaged ${WORK_DIR}/usr/bin/${name})
  if(built STREQUAL TRACER)
    set(packaged ${WORK_DIR}/usr/lib/dual_mipi_min/${name})
  endif()
  readelf(sections -S ${packaged})
  if(sections MATCHES "\\.symtab")
    message(FATAL_ERROR "the packaged ${name} is not stripped")
  endif()
  readelf(dynamic -d ${packaged})
  if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
    message(FATAL_ERROR "the packaged ${name} has a run path:\n${dynamic}")
  endif()
  dynamic_names(${packaged} NEEDED packaged_needed)
  dynamic_names(${built} NEEDED built_needed)
  newest_glibc_version(${packaged} packaged_glibc)
  newest_glibc_version(${built} built_glibc)
  if(NOT packaged_needed STREQUAL built_needed OR NOT packaged_glibc STREQUAL built_glibc)
    message(FATAL_ERROR "the packaged ${name} needs [${packaged_needed}] and GLIBC_${packaged_glibc}, "
                        "the built one [${built_needed}] and GLIBC_${built_glibc}")
  endif()
endforeach()
file(READ ${WORK_DIR}/usr/share/doc/dual-mipi-min/copyright copyright)
if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
   OR NOT copyright MATCHES "\nLicense: Expat\n Permission is hereby granted")
  message(FATAL_ERROR "the copyright file is not in Debian's format with the MIT text:\n${copyright}")
endif()

# The boot service: its maintainer scripts as dh_installsystemd writes them
# for a unit it neither enables nor starts, executable; the unit enabled
# and disabled in the unpacked root as on a board, and verified there by
# systemd itself against the root's own soak and manual page.
set(control_dir ${WORK_DIR}/DEBIAN)
dpkg_deb(control --control ${package} ${control_dir})
foreach(script preinst postinst postrm)
  if(NOT EXISTS ${control_dir}/${script})
    message(FATAL_ERROR "${package} has no ${script}")
  endif()
  execute_process(COMMAND test -x ${control_dir}/${script} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${package}'s ${script} is not executable")
  endif()
endforeach()
file(READ ${control_dir}/postinst postinst)
file(READ ${control_dir}/postrm postrm)
# Enabled on an upgrade only where it was enabled before; never started.
string(REGEX MATCHALL "deb-systemd-helper enable" enables "${postinst}")
list(LENGTH enables enable_count)
if(NOT enable_count EQUAL 1
   OR NOT postinst MATCHES "if deb-systemd-helper --quiet was-enabled '${unit}'; then\n[\t ]*# Create new symlinks, if any.\n[\t ]*deb-systemd-helper enable"
   OR postinst MATCHES "deb-systemd-invoke|systemctl")
  message(FATAL_ERROR "${package}'s postinst may enable or start ${unit}:\n${postinst}")
endif()
if(NOT postrm MATCHES "if \\[ \"\\$1\" = \"purge\" \\]; then\n[\t ]*rm -rf /var/lib/dual-mipi-min\n"
   OR NOT postrm MATCHES "deb-systemd-helper purge '${unit}'")
  message(FATAL_ERROR "${package}'s postrm does not purge the unit and its state:\n${postrm}")
endif()
file(STRINGS ${WORK_DIR}/usr/lib/systemd/system/${unit} exec_start REGEX "^ExecStart=")
if(NOT exec_start STREQUAL "ExecStart=/usr/bin/dual_mipi_min_soak --boot --runs 1 /var/lib/dual-mipi-min/boot-soak")
  message(FATAL_ERROR "${unit} runs \"${exec_start}\"")
endif()
if(SYSTEMCTL)
  set(wanted ${WORK_DIR}/etc/systemd/system/multi-user.target.wants/${unit})
  foreach(action enable disable)
    execute_process(COMMAND ${SYSTEMCTL} --root=${WORK_DIR} ${action} ${unit}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "systemctl --root ${action} ${unit} failed:\n${output}")
    endif()
    if(action STREQUAL "enable" AND NOT IS_SYMLINK ${wanted})
      message(FATAL_ERROR "systemctl --root enable left no ${wanted}:\n${output}")
    elseif(action STREQUAL "disable" AND (EXISTS ${wanted} OR IS_SYMLINK ${wanted}))
      message(FATAL_ERROR "systemctl --root disable left ${wanted}:\n${output}")
    endif()
  endforeach()
endif()
if(SYSTEMD_ANALYZE)
  # The units the unit's own depend on, this machine's, beside it in the root.
  file(GLOB host_units /lib/systemd/system/*.target)
  file(COPY ${host_units} DESTINATION ${WORK_DIR}/usr/lib/systemd/system)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPATH=${WORK_DIR}/usr/share/man
                          ${SYSTEMD_ANALYZE} verify --root=${WORK_DIR} ${unit}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # A warning, such as an unknown key, is a finding too. An older systemd's
  # (Debian 11's 247, on the board) verifies no unit in a root of its own.
  if(output MATCHES "--root is only supported for cat-config")
    message(STATUS "${SYSTEMD_ANALYZE} verifies no unit in a root: ${unit} not verified here")
  elseif(failed OR NOT output STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify ${unit}:\n${output}")
  endif()
endif()
if(LINTIAN_CHECK)
  execute_process(COMMAND ${LINTIAN_CHECK} ${package}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "lintian:\n${output}")
  endif()
endif()
message(STATUS "${package} holds the program, the checker, the soak, their manual pages, the "
               "tracer, copyright and changelog, and the boot service, off until enabled; "
               "Depends: ${package_depends}")

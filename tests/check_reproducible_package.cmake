cmake_minimum_required(VERSION 3.16)
# Builds the project's Debian package twice, in two build directories at
# different paths, under a different umask, time zone, locale and number of
# jobs, the second a little later, and checks that the two packages, and the
# program and the checker of the two trees, are the same bytes. A difference
# is shown with diffoscope where it is installed.
# Usage: cmake -DSOURCE_DIR=<src> -DWORK_DIR=<scratch> -DARCHITECTURE=<Debian arch>
#        [-DFLAGS=<-D...;...>] -P check_reproducible_package.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(version_file ${SOURCE_DIR}/CMakeLists.txt)
file(STRINGS ${version_file} project_line REGEX "^project\\(dual_mipi_min VERSION ")
string(REGEX REPLACE ".* VERSION ([0-9.]+) .*" "\\1" version "${project_line}")

# BUILD_DIR UMASK TZ LOCALE JOBS: configures and builds under that umask,
# time zone and locale.
function(build_package build_dir umask zone locale jobs)
  set(shell sh -c "umask ${umask} && export TZ=${zone} LC_ALL=${locale} && exec \"$0\" \"$@\"")
  foreach(step configure build)
    if(step STREQUAL configure)
      set(arguments -S ${SOURCE_DIR} -B ${build_dir} -DBUILD_TESTING=OFF ${FLAGS})
    else()
      set(arguments --build ${build_dir} --target package -- -j${jobs})
    endif()
    execute_process(COMMAND ${shell} ${CMAKE_COMMAND} ${arguments}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "the package ${step} in ${build_dir} failed:\n${output}")
    endif()
  endforeach()
endfunction()

set(first ${WORK_DIR}/first/build)
set(second ${WORK_DIR}/a/second/tree)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
build_package(${first} 022 UTC C ${cores})
# A second later at least, so that any time stamp taken from the clock differs.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
build_package(${second} 002 Pacific/Kiritimati C.UTF-8 1)

find_program(DIFFOSCOPE diffoscope)
set(differing)
foreach(file dual-mipi-min_${version}_${ARCHITECTURE}.deb dual_mipi_min dual_mipi_min_check
        dual_mipi_min_soak)
  file(SHA256 ${first}/${file} first_hash)
  file(SHA256 ${second}/${file} second_hash)
  if(NOT first_hash STREQUAL second_hash)
    set(report "")
    if(DIFFOSCOPE)
      execute_process(COMMAND ${DIFFOSCOPE} --text - ${first}/${file} ${second}/${file}
                      OUTPUT_VARIABLE report ERROR_VARIABLE report)
    endif()
    string(APPEND differing "${file} differs between the two builds:\n${report}\n")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "${differing}")
endif()

# Both again with a SOURCE_DATE_EPOCH later than the build's own time, which
# dpkg-deb does not clamp to: the staged files must be dated by the package
# step itself. Only the package is made again, the programs stay built.
string(TIMESTAMP now "%s" UTC)
math(EXPR future "${now} + 10 * 365 * 24 * 3600")
foreach(build_dir ${first} ${second})
  foreach(step configure build)
    if(step STREQUAL configure)
      set(arguments -S ${SOURCE_DIR} -B ${build_dir})
    else()
      set(arguments --build ${build_dir} --target package)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${future}
                            ${CMAKE_COMMAND} ${arguments}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      message(FATAL_ERROR "the package ${step} in ${build_dir} dated ${future} failed:\n${output}")
    endif()
  endforeach()
endforeach()
set(package dual-mipi-min_${version}_${ARCHITECTURE}.deb)
file(SHA256 ${first}/${package} first_hash)
file(SHA256 ${second}/${package} second_hash)
if(NOT first_hash STREQUAL second_hash)
  message(FATAL_ERROR "with SOURCE_DATE_EPOCH in the future, ${package} differs between the builds")
endif()
message(STATUS "two builds of the package, the program and the checker are the same bytes, "
               "with SOURCE_DATE_EPOCH in the past and in the future")

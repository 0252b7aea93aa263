cmake_minimum_required(VERSION 3.16)
# The README's install lines must be those of tools/ci/packages.txt, from which
# .ci/run installs, so that the two cannot drift apart.
# Usage: cmake -DSOURCE_DIR=<src> -P check_readme_packages.cmake
file(STRINGS ${SOURCE_DIR}/tools/ci/packages.txt lists REGEX "^[a-z-]+:")
file(READ ${SOURCE_DIR}/README.md readme)
foreach(list IN LISTS lists)
  string(REGEX REPLACE "^[a-z-]+: *" "" packages "${list}")
  # -y where the line is meant to run unattended.
  string(FIND "${readme}" "\nsudo apt-get install ${packages}\n" at)
  string(FIND "${readme}" "\nsudo apt-get install -y ${packages}\n" unattended_at)
  if(at EQUAL -1 AND unattended_at EQUAL -1)
    message(FATAL_ERROR "README.md has no line \"sudo apt-get install [-y] ${packages}\" (tools/ci/packages.txt: ${list})")
  endif()
endforeach()
list(LENGTH lists count)
if(count LESS 2)
  message(FATAL_ERROR "tools/ci/packages.txt holds ${count} lists, not the quick start's and the gates'")
endif()
message(STATUS "the README's install lines are those of tools/ci/packages.txt")

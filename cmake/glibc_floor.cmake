# The newest glibc that the programs may need: GLIBC_VERSION_LIMIT, by
# default for a cross build the glibc of the root it is built against, as
# that root's headers tell, and unset for a host build unless given. Where it
# is set, every build of the programs holds to it, with or without the
# tests: hold_to_glibc_floor(target) fails the build of a program that needs
# a newer GLIBC_ symbol version, naming each symbol and the version.
if(CMAKE_CROSSCOMPILING)
  set(root_glibc_version)
  foreach(header ${AARCH64_SYSROOT}/usr/include/features.h ${AARCH64_SYSROOT}/include/features.h)
    if(EXISTS ${header} AND NOT root_glibc_version)
      file(STRINGS ${header} glibc_defines REGEX "^#define[ \t]+__GLIBC(_MINOR)?__[ \t]+[0-9]+")
      string(REGEX REPLACE ".*__GLIBC__[ \t]+([0-9]+).*" "\\1" glibc_major "${glibc_defines}")
      string(REGEX REPLACE ".*__GLIBC_MINOR__[ \t]+([0-9]+).*" "\\1" glibc_minor "${glibc_defines}")
      set(root_glibc_version ${glibc_major}.${glibc_minor})
    endif()
  endforeach()
  set(GLIBC_VERSION_LIMIT "${root_glibc_version}" CACHE STRING
      "Newest GLIBC_ symbol version the cross-built programs may need (default: the root's own glibc)")
endif()
if(GLIBC_VERSION_LIMIT AND NOT GLIBC_VERSION_LIMIT MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "GLIBC_VERSION_LIMIT: no glibc version (found \"${GLIBC_VERSION_LIMIT}\"); "
                      "set it, e.g. -DGLIBC_VERSION_LIMIT=2.17")
endif()

function(hold_to_glibc_floor target)
  if(GLIBC_VERSION_LIMIT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DLIMIT=${GLIBC_VERSION_LIMIT}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_glibc_floor.cmake
      VERBATIM)
  endif()
endfunction()

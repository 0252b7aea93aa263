# The flags of every target of the project, in one place.
#
# Hardened as Debian builds its packages: stack protector, fortified C library
# calls where the build optimises, PIE, read-only relocations bound at load
# time, no executable stack, and where the compiler has them stack clash
# protection and control-flow protection. The files the tests check are the
# files that ship.
#
# Reproducible: no build path in any object or its debug information, so
# that the same sources give the same files wherever they are built.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

add_compile_options(-fstack-protector-strong)
# glibc's fortified calls need the optimiser; a compiler that defines the
# macro by default would otherwise warn of a redefinition.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
# A flag that a compiler accepts and ignores for this target, as clang does
# stack clash protection on aarch64, counts as missing.
set(CMAKE_REQUIRED_FLAGS -Werror)
check_cxx_compiler_flag(-fstack-clash-protection have_stack_clash_protection)
if(have_stack_clash_protection)
  add_compile_options(-fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  check_cxx_compiler_flag(-fcf-protection have_cf_protection)
  if(have_cf_protection)
    add_compile_options(-fcf-protection)
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  check_cxx_compiler_flag(-mbranch-protection=standard have_branch_protection)
  if(have_branch_protection)
    add_compile_options(-mbranch-protection=standard)
  endif()
endif()
unset(CMAKE_REQUIRED_FLAGS)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()
add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)

# The source tree first, since the build tree and a target root may lie
# inside it and a later map that fits a path wins. The root's headers then
# stand where they stand on the target.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
if(CMAKE_SYSROOT)
  add_compile_options(-ffile-prefix-map=${CMAKE_SYSROOT}=/)
endif()

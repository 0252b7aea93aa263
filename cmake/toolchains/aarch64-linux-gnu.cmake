# Cross build for 64-bit Arm Linux; tests run under qemu-aarch64 (qemu-user).
#
# Without CMAKE_SYSROOT: Debian's cross compilers (g++-aarch64-linux-gnu)
# with the target's libraries and headers that Debian keeps in
# /usr/aarch64-linux-gnu, whose C library is that of the build machine.
#
# With -DCMAKE_SYSROOT=<root>, a copy of a board's /lib, /usr/lib and
# /usr/include (or tools/roots/make_arm64_root.sh's): clang and lld, which take the
# C library's headers, start files and libraries, and the GCC runtime, from
# that root alone. (Debian's cross g++ would still take them from
# /usr/aarch64-linux-gnu first.) The program then needs no symbol version
# that the root's C library lacks.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(CMAKE_SYSROOT)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
  set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
  set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
  set(CMAKE_SHARED_LINKER_FLAGS_INIT -fuse-ld=lld)
  set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)
  set(AARCH64_SYSROOT ${CMAKE_SYSROOT})
else()
  set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
  set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
  # Debian keeps the target's libraries and headers here.
  set(AARCH64_SYSROOT /usr/aarch64-linux-gnu)
endif()
# The binutils named, not left to CMake: 3.25 would pick llvm-strip and its
# kin where they are installed, 3.16 the GNU tools, and the stripped
# programs, and so the package, would differ between them. This machine's
# own: a board's root may hold the board's binutils under the same names.
foreach(tool STRIP AR RANLIB OBJCOPY NM)
  string(TOLOWER ${tool} tool_name)
  find_program(CMAKE_${tool} aarch64-linux-gnu-${tool_name} NO_CMAKE_FIND_ROOT_PATH)
  if(NOT CMAKE_${tool})
    message(FATAL_ERROR "no aarch64-linux-gnu-${tool_name}: install binutils-aarch64-linux-gnu")
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH ${AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs run on the root's own loader and C library.
find_program(QEMU_AARCH64 qemu-aarch64)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L ${AARCH64_SYSROOT})
endif()

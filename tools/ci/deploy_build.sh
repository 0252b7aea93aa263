#!/usr/bin/env bash
# The deploy build as the README gives it (here with the stand-in, whose
# board-library mode its suite also builds), against a Debian 11 arm64 root
# (glibc 2.31) held to GLIBC_2.17, configured, built and tested with CMake
# 3.16; the whole suite runs under qemu-aarch64 -L on that root's loader and
# libraries, but for the verdict tables' slow cases (photograph_table), as
# docs/board.md gives it. Its Debian package, made by its
# package test, then goes through lintian and hardening-check.
# Usage: tools/ci/deploy_build.sh CMAKE_ARCHIVE ROOT
#   ROOT: tools/roots/make_arm64_root.sh's root, or the emulated board's
#   (tools/board/make_board_root.sh), which holds the same packages and more
# Leaves build/deploy with its .deb.
set -euo pipefail
[[ -d ${2:-} ]] && root=$(realpath "$2")
more_arguments=(ROOT)
source "$(dirname "$0")/old_cmake.sh"
[[ -n ${root:-} && -e $root/usr/include/features.h ]] || {
  echo "deploy_build: $2 is no arm64 root; make one with tools/roots/make_arm64_root.sh" >&2
  exit 1
}

"$cmake_bin/cmake" -S . -B build/deploy \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
  -DCMAKE_SYSROOT="$root" -DGLIBC_VERSION_LIMIT=2.17
"$cmake_bin/cmake" --build build/deploy -- -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd build/deploy && "$cmake_bin/ctest" --output-on-failure -LE photograph_table -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")
# Not one tag, informational ones included, and every ELF file hardened.
tools/ci/lintian_check.sh build/deploy/dual-mipi-min_*_arm64.deb
tools/ci/hardening_check.sh build/deploy/dual-mipi-min_*_arm64.deb

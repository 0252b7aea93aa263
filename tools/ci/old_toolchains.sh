#!/usr/bin/env bash
# The board's own tools: Ubuntu 20.04's CMake 3.16.3 with Ubuntu 22.04's g++ 11
# and with Ubuntu 20.04's g++ 9, the whole suite against the stand-in, then a
# board-library build with its check. g++ 9 comes from Debian 11's packages
# (it needs no more than what g++ 12 needs from this machine), with GoogleTest
# built from its sources by that compiler, as a libgtest of that system would be.
# Usage: tools/ci/old_toolchains.sh CMAKE_ARCHIVE
#   e.g. tools/ci/old_toolchains.sh ../shared/tools/cmake-3.16.3-linux-x86_64.tar.xz
# Leaves build/cmake-3.16, build/gcc-9 and build/cmake-3.16-board.
set -euo pipefail
source "$(dirname "$0")/old_cmake.sh"
"$cmake_bin/cmake" --version | head -n 1
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build_and_test() { # BUILD_DIR CONFIGURE_ARGS...
  local dir=$1
  shift
  "$cmake_bin/cmake" -S . -B "$dir" "$@"
  "$cmake_bin/cmake" --build "$dir" -- -j"$jobs"
  (cd "$dir" && "$cmake_bin/ctest" --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")
}

CXX=g++-11 build_and_test build/cmake-3.16
tools/roots/debian_packages.sh amd64 bullseye "$scratch/gcc-9" \
  g++-9 gcc-9 cpp-9 libstdc++-9-dev libgcc-9-dev gcc-9-base
CXX=$scratch/gcc-9/usr/bin/g++-9 build_and_test build/gcc-9 -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
mkdir -p "$scratch/board-libs"
cp build/cmake-3.16/camera_lib/sim/libspcdev.so "$scratch/board-libs/"
CXX=g++-11 build_and_test build/cmake-3.16-board -DSPCDEV_LIBRARY="$scratch/board-libs/libspcdev.so"

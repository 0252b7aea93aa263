#!/usr/bin/env bash
# Makes a Debian 11 (bullseye) root for 64-bit Arm from Debian's own
# packages: the C library (glibc 2.31) with its headers, start files and
# loader, the kernel headers, the GCC runtime and C++ library that a
# compiler needs from a target root, and libpng (with zlib, which it needs)
# for the frame checker's pictures. It stands for a board's root in cross
# builds and under qemu-aarch64 -L.
# Usage: tools/roots/make_arm64_root.sh ROOT   (ROOT is emptied first)
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
root=$1
tools=$(dirname "$0")
rm -rf "$root"
"$tools/debian_packages.sh" arm64 bullseye "$root" \
  libc6 libc6-dev linux-libc-dev libgcc-s1 libgcc-10-dev libstdc++6 libstdc++-10-dev \
  libpng16-16 libpng-dev zlib1g zlib1g-dev
"$tools/relative_links.sh" "$root"
if [[ ! -e $root/lib/ld-linux-aarch64.so.1 || ! -e $root/usr/include/features.h ]]; then
  echo "make_arm64_root: $root lacks the loader or the C library's headers" >&2
  exit 1
fi

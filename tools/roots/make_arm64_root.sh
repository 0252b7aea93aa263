#!/usr/bin/env bash
# Makes a Debian 11 (bullseye) root for 64-bit Arm from Debian's own
# packages, those of tools/roots/arm64_root_packages.txt: the C library
# (glibc 2.31) with its headers, start files and loader, the kernel headers,
# the GCC runtime and C++ library that a compiler needs from a target root,
# and libpng (with zlib, which it needs) for the frame checker's pictures.
# It stands for a board's root in cross builds and under qemu-aarch64 -L.
# Usage: tools/roots/make_arm64_root.sh ROOT   (ROOT is emptied first)
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
root=$1
tools=$(dirname "$0")
rm -rf "$root"
mapfile -t packages < <(grep -v '^#' "$tools/arm64_root_packages.txt" | tr ' ' '\n' | grep .)
"$tools/debian_packages.sh" arm64 bullseye "$root" "${packages[@]}"
"$tools/relative_links.sh" "$root"
if [[ ! -e $root/lib/ld-linux-aarch64.so.1 || ! -e $root/usr/include/features.h ]]; then
  echo "make_arm64_root: $root lacks the loader or the C library's headers" >&2
  exit 1
fi

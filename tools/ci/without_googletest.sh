#!/usr/bin/env bash
# Runs a command as on a machine without GoogleTest: in a private mount
# namespace, its headers, CMake package files, libraries, pkg-config files
# and sources are covered by empty ones. Needs root (unshare -m).
# Usage: tools/ci/without_googletest.sh CMD...
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 CMD..." >&2
  exit 2
fi
if [[ ${WITHOUT_GOOGLETEST_INSIDE:-} != 1 ]]; then
  exec env WITHOUT_GOOGLETEST_INSIDE=1 unshare -m --propagation private "$0" "$@"
fi
unset WITHOUT_GOOGLETEST_INSIDE
shopt -s nullglob
for dir in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest \
  /usr/lib/*/cmake/GTest /usr/lib/*/cmake/GMock /usr/lib/cmake/GTest; do
  [[ -d $dir ]] && mount -t tmpfs none "$dir"
done
for file in /usr/lib/*/libgtest* /usr/lib/*/libgmock* /usr/lib/*/pkgconfig/gtest*.pc \
  /usr/lib/*/pkgconfig/gmock*.pc; do
  mount --bind /dev/null "$file"
done
if [[ -s /usr/include/gtest/gtest.h || -e /usr/src/googletest/CMakeLists.txt ]]; then
  echo "without_googletest: GoogleTest is still in sight" >&2
  exit 1
fi
exec "$@"

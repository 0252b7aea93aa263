#!/usr/bin/env bash
# Runs docs/board.md's on-board commands, word for word, on the emulated
# board: a fresh copy of the tree goes to ROOT's /root/dual_mipi_min, LIBRARY
# (an aarch64 libspcdev.so) to ROOT's /usr/lib, then each block of the page
# marked "CI runs this block on the emulated board" runs there in turn.
# Builds and tests use every core of this machine, unless
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL say otherwise.
# Usage: tools/board/board_commands.sh ROOT LIBRARY
set -euo pipefail
if (($# != 2)); then
  echo "usage: $0 ROOT LIBRARY" >&2
  exit 2
fi
root=$1
library=$2
tools=$(dirname "$0")
source_dir=$(cd "$tools/../.." && pwd)
fail() {
  echo "board_commands: $*" >&2
  exit 1
}
readelf -h "$library" | grep -q "Machine: *AArch64" || fail "$library is no aarch64 library"

mapfile -t blocks < <(awk '
  /^<!-- CI runs this block on the emulated board -->$/ { marked = 1; next }
  marked && /^```sh$/ { inside = 1; block = ""; next }
  inside && /^```$/ { gsub(/\n/, "\\n", block); print block; inside = 0; marked = 0; next }
  inside { block = block $0 "\n" }' "$source_dir/docs/board.md")
((${#blocks[@]} > 0)) || fail "docs/board.md marks no block for the emulated board"

tree=/root/dual_mipi_min
rm -rf "$root$tree"
mkdir -p "$root$tree"
(cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$root$tree"
install -m 0644 "$library" "$root/usr/lib/libspcdev.so"

build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for block in "${blocks[@]}"; do
  commands=$(printf '%b' "$block")
  printf 'board_commands: on the emulated board, in %s:\n%s\n' "$tree" "$commands"
  started=$SECONDS
  "$tools/board_shell.sh" "$root" /bin/bash -euc \
    "export CMAKE_BUILD_PARALLEL_LEVEL=$build_jobs CTEST_PARALLEL_LEVEL=$test_jobs CTEST_OUTPUT_ON_FAILURE=1
     cd $tree
     $commands" || fail "this block failed on the emulated board:
$commands"
  echo "board_commands: the block passed in $((SECONDS - started)) s"
done
echo "board_commands: every marked block of docs/board.md passed on the emulated board"

#!/usr/bin/env bash
# The board OS's own tools, natively: Debian 11's amd64 CMake 3.18, g++ 10
# and GoogleTest 1.10, unpacked from its packages by
# tools/roots/debian_packages.sh, configure, build and test the whole tree
# against the stand-in, as the board's own build it on the board
# (docs/board.md), where each compiler run would be emulated; then the
# programs that make frames with ffmpeg, cjpeg and the photographs again,
# with those hidden. CMake 3.18 runs on this machine's libraries but
# jsoncpp, whose Debian 11 library comes with it.
# Usage: tools/ci/board_os_tools.sh
# Leaves build/debian-11.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
tools/roots/debian_packages.sh amd64 bullseye "$tools" cmake cmake-data libjsoncpp24 \
  g++-10 gcc-10 cpp-10 libstdc++-10-dev libgcc-10-dev gcc-10-base libgtest-dev
libs=$tools/usr/lib/x86_64-linux-gnu
export LD_LIBRARY_PATH=$libs
"$tools/usr/bin/cmake" --version | head -n 1
# Named, since FindGTest would take this machine's libraries from /usr/lib.
CXX=$tools/usr/bin/g++-10 "$tools/usr/bin/cmake" -S . -B build/debian-11 \
  -DGTEST_INCLUDE_DIR="$tools/usr/include" \
  -DGTEST_LIBRARY="$libs/libgtest.a" -DGTEST_MAIN_LIBRARY="$libs/libgtest_main.a"
"$tools/usr/bin/cmake" --build build/debian-11 -- -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd build/debian-11 && "$tools/usr/bin/ctest" --output-on-failure --no-tests=error \
  -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}")

# Once more with ffmpeg, cjpeg and the photographs hidden, as on a board that
# has none: the test programs that make frames with them, each run whole,
# where every test that needs one must skip, naming it, before it makes its
# frame (a crash or a failure fails here). The others never run them.
log=build/debian-11/tests/without_frame_tools.log
: >"$log"
started=$SECONDS
for program in checker_test verdict_cases_test picture_test; do
  (cd build/debian-11/tests && FFMPEG='' CJPEG='' MATE_BACKGROUNDS='' "./$program") >>"$log" 2>&1 || {
    tail -n 40 "$log"
    echo "board_os_tools: $program fails with ffmpeg, cjpeg and the photographs hidden" >&2
    exit 1
  }
done
for missing in "no ffmpeg on this machine (package ffmpeg)" \
  "no photographs in MATE_BACKGROUNDS, set empty (package mate-backgrounds)" \
  "no cjpeg on this machine (package libjpeg-turbo-progs)"; do
  grep -qF "$missing" "$log" || {
    echo "board_os_tools: no test skipped with \"$missing\": were they hidden?" >&2
    exit 1
  }
done
echo "board_os_tools: with ffmpeg, cjpeg and the photographs hidden, $(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$log") tests skipped, naming them, and $(grep -c '^\[       OK \]' "$log") passed, in $((SECONDS - started)) s"

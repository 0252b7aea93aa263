#!/usr/bin/env bash
# Formatting, clang-tidy and cppcheck over the project's own sources; fails on
# any finding. Takes a configured build directory with compile_commands.json.
# Usage: tools/ci/static_analysis.sh [build-dir]   (default build/default)
# Runs CMAKE_BUILD_PARALLEL_LEVEL clang-tidy processes at once, else one a core.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build/default}
# As many clang-tidy runs at once as the builds take jobs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t units < <(git ls-files '*.cpp')

echo "== clang-format"
clang-format --dry-run --Werror "${sources[@]}"

echo "== clang-tidy"
tidy_log=$build_dir/clang-tidy.log
# Every check is an error (.clang-tidy), so any finding fails the run.
if ! printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$build_dir" --quiet >"$tidy_log" 2>&1; then
  cat "$tidy_log"
  echo "clang-tidy found the above"
  exit 1
fi

echo "== cppcheck"
# useStlAlgorithm: the loops over the two-camera tables read plainer than
# the algorithms it suggests. unusedStructMember in the black-box tests: the
# rows of parameterized tables are read through GetParam(), which it misses.
cppcheck --std=c++17 --enable=warning,style,performance,portability \
  --library=googletest --library=posix --library=gnu \
  --suppress=useStlAlgorithm --suppress=unusedStructMember:tests/capture_test.cpp --inline-suppr --error-exitcode=1 --quiet \
  -I . -I camera_lib/sim -I "$build_dir/tests" "${units[@]}"
echo "static analysis: no findings"

#!/usr/bin/env bash
# Line and branch coverage of the program's own sources and the frame
# checker's (and of the stand-in, for reference) over the whole test suite,
# with gcov and gcovr.
# Writes build/coverage/coverage.html beside the text report.
set -euo pipefail
cd "$(dirname "$0")/../.."
find build/coverage -name '*.gcda' -delete 2>/dev/null || true
cmake --workflow --preset coverage

# Branches that only exist for exceptions the code never throws are left out.
report=(gcovr --root . build/coverage --exclude-throw-branches --exclude-unreachable-branches)
program=(--filter 'dual_mipi_min\.cpp' --filter 'frame_dump\.cpp')
echo "== the program"
"${report[@]}" "${program[@]}" --txt
"${report[@]}" "${program[@]}" --branches --txt
echo "== the frame checker"
"${report[@]}" --filter 'checker/' --txt
echo "== the stand-in library"
"${report[@]}" --filter 'camera_lib/' --txt
"${report[@]}" "${program[@]}" --filter 'checker/' --filter 'camera_lib/' \
  --html-details build/coverage/coverage.html

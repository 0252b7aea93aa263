#!/usr/bin/env bash
# Builds the checker's libFuzzer target with clang (the fuzz preset) and runs
# it from the seed corpus in tests/fuzz_corpus; a crash, a sanitizer's
# finding, invalid JSON, or a figure or sum other than the target's own byte
# loops give fails the run. New inputs go to a scratch corpus,
# so the tree's seeds stay as committed.
# Usage: tools/ci/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
cmake --preset fuzz
cmake --build --preset fuzz
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/fuzz/checker/frame_check_fuzz -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1 "$corpus" tests/fuzz_corpus

#!/usr/bin/env bash
# The quick start's capture: the capture workflow, both frames whole, then
# the README's check of them.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --workflow --preset capture
for frame in cam0 cam1; do
  size=$(stat -c %s "build/capture/capture/${frame}_1920x1080_nv12.yuv")
  [[ $size == 3110400 ]] || { echo "capture_check: $frame's frame holds $size bytes" >&2; exit 1; }
done
(cd build/capture/capture && ../dual_mipi_min_check)

#!/usr/bin/env bash
# Builds the deploy package of this commit a second time, as someone else
# would: from a fresh clone at another path, a little later, under another
# umask, time zone, locale and number of jobs, and with this machine's CMake
# where the first build used CMake 3.16.3. The two .deb files, and the
# program and the checker of the two build trees, must be the same bytes; on
# a difference diffoscope shows where.
# Usage: tools/ci/reproducible_deploy.sh CMAKE_ARCHIVE ROOT
# Needs tools/ci/deploy_build.sh's build/deploy, made against the same ROOT.
set -euo pipefail
[[ -d ${2:-} ]] && root=$(realpath "$2")
more_arguments=(ROOT)
source "$(dirname "$0")/old_cmake.sh"
[[ -n ${root:-} ]] || { echo "reproducible_deploy: $2 is no arm64 root" >&2; exit 1; }
first=$PWD/build/deploy
clone=$scratch/another/place/dual_mipi_min
git clone -q "$PWD" "$clone"
[[ $(git -C "$clone" rev-parse HEAD) == $(git rev-parse HEAD) ]]

(
  cd "$clone"
  umask 002
  export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
  cmake -S . -B build/deploy -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DCMAKE_SYSROOT="$root" -DGLIBC_VERSION_LIMIT=2.17 >/dev/null
  cmake --build build/deploy --target package -- -j1 >/dev/null
)
second=$clone/build/deploy

different=0
for file in "$(basename "$first"/dual-mipi-min_*_arm64.deb)" dual_mipi_min dual_mipi_min_check dual_mipi_min_soak; do
  if cmp "$first/$file" "$second/$file"; then
    echo "reproducible_deploy: $file is the same bytes: $(sha256sum <"$first/$file" | cut -d' ' -f1)"
  else
    different=1
    diffoscope --text - "$first/$file" "$second/$file" || true
  fi
done
((different == 0)) || { echo "reproducible_deploy: the second build differs" >&2; exit 1; }

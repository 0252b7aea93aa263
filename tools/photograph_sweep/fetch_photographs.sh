#!/usr/bin/env bash
# Fetches the photograph sweep's camera photographs beyond mate-backgrounds:
# Debian's opencv-doc (OpenCV's example pictures) and
# plasma-workspace-wallpapers, downloaded with apt-get from the Debian
# mirror this machine's apt already uses and unpacked into DIR (not
# installed), as the deploy build's packages are. Then checks that every
# file photographs.txt names is there. Run as root; apt's lists must be
# current (apt-get update).
#
# Usage: tools/photograph_sweep/fetch_photographs.sh DIR
#   then: tools/photograph_sweep/photograph_sweep.sh --photographs DIR CHECKER OUTDIR
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
packages=(opencv-doc plasma-workspace-wallpapers)

mkdir -p "$dir/debs"
# apt's download sandbox user need not reach DIR: the download runs as us.
(cd "$dir/debs" && apt-get -o "APT::Sandbox::User=$(id -un)" -qq download "${packages[@]}") || {
  echo "fetch_photographs: apt-get download ${packages[*]} failed (apt-get update first?)" >&2
  exit 1
}
for deb in "$dir"/debs/*.deb; do
  dpkg-deb -x "$deb" "$dir"
  echo "fetch_photographs: unpacked $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
done

missing=0
while IFS=$'\t' read -r name path; do
  [[ -f $dir/$path ]] || { echo "fetch_photographs: no $path (for $name)" >&2; missing=$((missing + 1)); }
done < <(grep -v '^#' "$here/photographs.txt")
((missing == 0)) || exit 1
echo "fetch_photographs: $(grep -vc '^#' "$here/photographs.txt") photographs under $dir"

#!/usr/bin/env bash
# Makes every absolute symbolic link inside a copy of a target's root point
# inside that root, relative to the link: /lib/x read from ROOT/usr/lib/y
# becomes ../../lib/x. Without this such links lead out of the copy, into
# the build machine's own files (or nowhere), for the compiler, the linker
# and qemu-aarch64 -L alike.
# Usage: tools/roots/relative_links.sh ROOT
set -euo pipefail
if (($# != 1)) || [[ ! -d $1 ]]; then
  echo "usage: $0 ROOT   (a directory holding a copy of a target's /lib, /usr/lib and /usr/include)" >&2
  exit 2
fi
root=$(cd "$1" && pwd)
changed=0
while IFS= read -r -d '' link; do
  target=$(readlink "$link")
  [[ $target == /* ]] || continue
  relative=$(realpath -m --relative-to="$(dirname "$link")" "$root$target")
  ln -sfn "$relative" "$link"
  changed=$((changed + 1))
done < <(find "$root" -type l -print0)
echo "$root: $changed absolute links made relative"

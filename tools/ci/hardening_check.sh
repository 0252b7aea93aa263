#!/usr/bin/env bash
# Debian's hardening-check on every ELF file of a Debian package: PIE, stack
# protector, fortified functions, read-only relocations and immediate
# binding. Control-flow protection is left out: hardening-check sees only
# x86's, and Debian 12's own start files carry none for the linker to keep.
# Usage: tools/ci/hardening_check.sh PACKAGE.deb
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 PACKAGE.deb" >&2
  exit 2
fi
package=$1
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
checked=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
  hardening-check --nocfprotection "$file"
  checked=$((checked + 1))
done < <(find "$unpacked" -type f -print0 | sort -z)
((checked > 0)) || { echo "hardening_check: no ELF file in ${package##*/}" >&2; exit 1; }
echo "hardening_check: all $checked ELF files of ${package##*/} are hardened"

#!/usr/bin/env bash
# lintian on a Debian package, informational tags included: any tag but
# those named here fails, so that docs/board.md's list of what remains
# stays true.
# Usage: tools/ci/lintian_check.sh PACKAGE.deb [ALLOWED_TAG...]
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 PACKAGE.deb [ALLOWED_TAG...]" >&2
  exit 2
fi
package=$1
shift
report=$(lintian --display-info "$package") || true
printf '%s\n' "$report"
unexpected=$(awk -v allowed=" $* " '
  /^[EWIXP]: / { tag = $3; if (index(allowed, " " tag " ") == 0) print }' <<<"$report")
if [[ -n $unexpected ]]; then
  echo "lintian_check: ${package##*/} has tags that are not allowed:" >&2
  printf '%s\n' "$unexpected" >&2
  exit 1
fi
echo "lintian_check: ${package##*/} has no tag${*:+ but those allowed: $*}"

#!/usr/bin/env bash
# Renders a manual page with groff (its tables through tbl), all warnings
# on; any warning fails.
# Usage: tools/ci/check_manual_page.sh PAGE...
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 PAGE..." >&2
  exit 2
fi
for page in "$@"; do
  warnings=$(groff -t -man -ww -z "$page" 2>&1) || true
  if [[ -n $warnings ]]; then
    printf 'check_manual_page: %s:\n%s\n' "$page" "$warnings" >&2
    exit 1
  fi
done
echo "check_manual_page: $* render without a warning"

#!/usr/bin/env bash
# Prints the Debian mirror that this machine's apt already uses: the archive
# proper, not its security archive. Fails when its sources name none.
set -euo pipefail
mirror=$(apt-cache policy | awk '
  $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:\/\// { uri = $2; next }
  $1 == "release" && uri != "" && $2 ~ /(^|,)o=Debian(,|$)/ && $2 ~ /(^|,)l=Debian(,|$)/ { print uri; exit }
  { uri = "" }')
if [[ -z $mirror ]]; then
  echo "debian_mirror: this machine's apt sources name no Debian mirror (apt-cache policy shows none with o=Debian,l=Debian)" >&2
  exit 1
fi
echo "$mirror"

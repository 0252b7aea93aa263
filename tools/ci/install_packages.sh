#!/usr/bin/env bash
# Installs, with apt-get, those packages of the named lists in
# tools/ci/packages.txt that this machine lacks. Needs root when one is missing.
# Usage: tools/ci/install_packages.sh LIST...   e.g. quick-start gates
set -euo pipefail
if (($# < 1)); then
  echo "usage: $0 LIST..." >&2
  exit 2
fi
lists_file=$(dirname "$0")/packages.txt
packages=()
for list in "$@"; do
  line=$(grep -E "^$list:" "$lists_file") || {
    echo "install_packages: no list '$list' in $lists_file" >&2
    exit 2
  }
  read -r -a names <<<"${line#*:}"
  packages+=("${names[@]}")
done
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

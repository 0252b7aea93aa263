#!/usr/bin/env bash
# Makes a Debian 11 (bullseye) root for 64-bit Arm from Debian's own
# packages: the C library (glibc 2.31) with its headers, start files and
# loader, the kernel headers, and the GCC runtime and C++ library that a
# compiler needs from a target root. It stands for a board's root in cross
# builds and under qemu-aarch64 -L. The packages come through apt, checked
# against Debian's archive keys, from the Debian mirror this machine's apt
# already uses; apt's own state on this machine is left alone.
# Usage: tools/make_arm64_root.sh ROOT   (ROOT is emptied first)
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
root=$1
suite=bullseye
packages=(libc6 libc6-dev linux-libc-dev libgcc-s1 libgcc-10-dev libstdc++6 libstdc++-10-dev)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() {
  echo "make_arm64_root: $*" >&2
  exit 1
}
command -v apt-get >/dev/null || fail "needs apt-get (a Debian or Ubuntu machine)"
command -v dpkg-deb >/dev/null || fail "needs dpkg-deb"
[[ -r $keyring ]] || fail "needs Debian's archive keys in $keyring (package debian-archive-keyring)"

# The mirror of the Debian archive proper (not its security archive) among this machine's sources.
mirror=$(apt-cache policy | awk '
  $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:\/\// { uri = $2; next }
  $1 == "release" && uri != "" && $2 ~ /(^|,)o=Debian(,|$)/ && $2 ~ /(^|,)l=Debian(,|$)/ { print uri; exit }
  { uri = "" }')
[[ -n $mirror ]] || fail "this machine's apt sources name no Debian mirror (apt-cache policy shows none with o=Debian,l=Debian)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/parts" "$work/debs"
: >"$work/status"
echo "deb [arch=arm64 signed-by=$keyring] $mirror $suite main" >"$work/sources.list"
apt_options=(
  -o "Dir::State=$work" -o "Dir::State::Lists=$work/lists" -o "Dir::State::status=$work/status"
  -o "Dir::Cache=$work" -o "Dir::Cache::archives=$work/archives"
  -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
  -o "APT::Architecture=arm64" -o "APT::Architectures::=arm64" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)"
)
echo "make_arm64_root: $suite arm64 from $mirror"
apt-get "${apt_options[@]}" -qq update || fail "apt-get update from $mirror $suite failed"
(cd "$work/debs" && apt-get "${apt_options[@]}" -qq download "${packages[@]/%/:arm64}") ||
  fail "downloading ${packages[*]} failed"

rm -rf "$root"
mkdir -p "$root"
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
"$(dirname "$0")/relative_links.sh" "$root"
[[ -e $root/lib/ld-linux-aarch64.so.1 && -e $root/usr/include/features.h ]] ||
  fail "$root lacks the loader or the C library's headers"
echo "make_arm64_root: $root holds $(ls "$work"/debs | tr '\n' ' ')"

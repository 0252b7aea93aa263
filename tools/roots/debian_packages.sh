#!/usr/bin/env bash
# Downloads Debian packages of any release and architecture and unpacks them
# into a directory, without installing them: through apt, checked against
# Debian's archive keys, from the Debian mirror this machine's apt already
# uses. apt's own state on this machine is left alone.
# Usage: tools/roots/debian_packages.sh ARCH SUITE DIR PACKAGE...
#   e.g. tools/roots/debian_packages.sh arm64 bullseye build/arm64-root libc6 libc6-dev
set -euo pipefail
if (($# < 4)); then
  echo "usage: $0 ARCH SUITE DIR PACKAGE..." >&2
  exit 2
fi
arch=$1
suite=$2
dir=$3
shift 3
packages=("$@")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

fail() {
  echo "debian_packages: $*" >&2
  exit 1
}
command -v apt-get >/dev/null || fail "needs apt-get (a Debian or Ubuntu machine)"
command -v dpkg-deb >/dev/null || fail "needs dpkg-deb"
[[ -r $keyring ]] || fail "needs Debian's archive keys in $keyring (package debian-archive-keyring)"

mirror=$("$(dirname "$0")/debian_mirror.sh")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/parts" "$work/debs"
: >"$work/status"
echo "deb [arch=$arch signed-by=$keyring] $mirror $suite main" >"$work/sources.list"
apt_options=(
  -o "Dir::State=$work" -o "Dir::State::Lists=$work/lists" -o "Dir::State::status=$work/status"
  -o "Dir::Cache=$work" -o "Dir::Cache::archives=$work/archives"
  -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
  -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)"
)
echo "debian_packages: $suite $arch from $mirror"
apt-get "${apt_options[@]}" -qq update || fail "apt-get update from $mirror $suite failed"
(cd "$work/debs" && apt-get "${apt_options[@]}" -qq download "${packages[@]/%/:$arch}") ||
  fail "downloading ${packages[*]} for $suite $arch failed"

mkdir -p "$dir"
for deb in "$work"/debs/*.deb; do
  dpkg-deb -x "$deb" "$dir"
done
echo "debian_packages: $dir holds $(cd "$work/debs" && echo *.deb)"

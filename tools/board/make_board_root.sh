#!/usr/bin/env bash
# Makes the emulated board: a Debian 11 (bullseye) arm64 userland from
# Debian's packages, with the board OS's own CMake, g++, make, GoogleTest,
# strace, dpkg, systemd and init-system-helpers, through mmdebstrap and the
# Debian mirror that this machine's apt already uses. Its programs run under
# qemu-aarch64 through tools/board/board_shell.sh. It holds
# tools/roots/arm64_root_packages.txt too, and its links are relative, so
# that it also serves as the root of a cross build for the board, and under
# qemu-aarch64 -L.
# Usage: tools/board/make_board_root.sh ROOT   (ROOT is emptied first)
set -euo pipefail
if (($# != 1)); then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
root=$1
tools=$(dirname "$0")
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
fail() {
  echo "make_board_root: $*" >&2
  exit 1
}
command -v mmdebstrap >/dev/null || fail "needs mmdebstrap"
[[ -r $keyring ]] || fail "needs Debian's archive keys in $keyring (package debian-archive-keyring)"
mirror=$("$tools/../roots/debian_mirror.sh")

# The essential tools of a board's shell, and what building and testing need.
packages=bash,coreutils,dash,diffutils,findutils,grep,sed,gawk,tar,gzip,xz-utils,dpkg,libc-bin
packages+=,base-files,base-passwd,ncurses-base,sensible-utils,util-linux,procps
packages+=,cmake,g++,make,libgtest-dev,libgmock-dev,googletest,strace,binutils
# systemctl and deb-systemd-helper, for the package's boot service and its
# maintainer scripts.
packages+=,systemd,init-system-helpers
packages+=,$(grep -v '^#' "$tools/../roots/arm64_root_packages.txt" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
rm -rf "$root"
# The extract variant unpacks the packages and their dependencies without
# running their scripts, which would need the emulated board to run them.
mmdebstrap --quiet --variant=extract --arch=arm64 --include="$packages" bullseye "$root" \
  "deb [signed-by=$keyring] $mirror bullseye main" ||
  fail "mmdebstrap could not unpack bullseye arm64 from $mirror"
[[ -x $root/usr/bin/cmake && -x $root/bin/bash ]] || fail "$root lacks cmake or bash"
# The users and groups that base-passwd's script would have set up.
cp "$root/usr/share/base-passwd/passwd.master" "$root/etc/passwd"
cp "$root/usr/share/base-passwd/group.master" "$root/etc/group"
"$tools/../roots/relative_links.sh" "$root"
echo "make_board_root: $root holds Debian 11 arm64 with $(ls "$root/usr/share/doc" | wc -l) packages"

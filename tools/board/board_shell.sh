#!/usr/bin/env bash
# Runs a command on the emulated board that tools/board/make_board_root.sh made:
# inside ROOT through proot, every program of the root under qemu-aarch64,
# as root (proot -0), with a clean environment and the root's own PATH.
# The launcher that keeps proot's path translation whole is built on first use.
# Usage: tools/board/board_shell.sh ROOT CMD [ARG...]
#   e.g. tools/board/board_shell.sh build/board-root /bin/bash -c 'cmake --version'
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 ROOT CMD [ARG...]" >&2
  exit 2
fi
root=$1
shift
tools=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "board_shell: $*" >&2
  exit 1
}
[[ -x $root/bin/bash ]] || fail "$root is no board root; make one with tools/board/make_board_root.sh"
command -v proot >/dev/null || fail "needs proot"
qemu=$(command -v qemu-aarch64) || fail "needs qemu-aarch64 (package qemu-user)"

launcher=$tools/../../build/tools/board_launcher
if [[ ! -x $launcher || $tools/board_launcher.c -nt $launcher ]]; then
  mkdir -p "$(dirname "$launcher")"
  cc -O2 -Wall -Wextra -Werror -o "$launcher" "$tools/board_launcher.c" ||
    fail "cannot build the launcher from $tools/board_launcher.c"
fi

exec "$launcher" proot -0 -q "$qemu" -r "$root" -b /dev -b /proc -b /sys -w /root \
  /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"

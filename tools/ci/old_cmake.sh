# Sourced by the gates that build with CMake 3.16.3, with their arguments:
# checks the first argument, the archive of that CMake (and that there are
# as many more as the caller's more_arguments names), unpacks it into a
# scratch directory that is removed on exit, sets cmake_bin to its bin
# directory, and goes to the top of the tree.
# The archive is either CMake's own binary release for x86-64 Linux
# (cmake-3.16.3-Linux-x86_64.tar.gz, with that folder on top) or a build of
# its source packed with cmake-3.16.3/ on top (.tar.xz or .tar.gz).
more_arguments=("${more_arguments[@]+"${more_arguments[@]}"}")
if (($# != 1 + ${#more_arguments[@]})); then
  echo "usage: $0 CMAKE_ARCHIVE${more_arguments[*]/#/ }" >&2
  exit 2
fi
# -m: a missing archive still gets its path, and the message below.
archive=$(realpath -m "$1")
[[ -f $archive ]] || {
  echo "$(basename "$0"): no CMake archive $archive (CMake 3.16.3 for x86-64 Linux: cmake-3.16.3-Linux-x86_64.tar.gz from CMake's releases, or a build of its source; see docs/testing.md)" >&2
  exit 1
}
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xf "$archive" -C "$scratch"
tops=("$scratch"/cmake-3.16.3*/bin/cmake)
[[ ${#tops[@]} == 1 && -x ${tops[0]} ]] || {
  echo "$(basename "$0"): $archive holds no cmake-3.16.3*/bin/cmake" >&2
  exit 1
}
cmake_bin=$(dirname "${tops[0]}")

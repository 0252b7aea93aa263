# Sourced by the gates that build with CMake 3.16.3, with their arguments:
# checks the one argument, the archive of that CMake, unpacks it into a
# scratch directory that is removed on exit, sets cmake_bin to its bin
# directory, and goes to the top of the tree.
if (($# != 1)); then
  echo "usage: $0 CMAKE_ARCHIVE" >&2
  exit 2
fi
# -m: a missing archive still gets its path, and the message below.
archive=$(realpath -m "$1")
[[ -f $archive ]] || {
  echo "$(basename "$0"): no CMake archive $archive (the CMake 3.16.3 of ../shared/tools; see its README)" >&2
  exit 1
}
cd "$(dirname "$0")/../.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -xJf "$archive" -C "$scratch"
cmake_bin=$scratch/cmake-3.16.3/bin

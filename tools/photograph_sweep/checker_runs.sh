#!/usr/bin/env bash
# Every checker run of a test suite, recorded and replayed against two
# checkers, so that a change to the checker is held to the checker before it
# on the suite's own frames as well as on the photograph sweep's.
#
# Usage: tools/photograph_sweep/checker_runs.sh record BUILD RECORDS
#        tools/photograph_sweep/checker_runs.sh replay RECORDS OLD_CHECKER NEW_CHECKER OUTDIR
#
# record puts a recorder in place of BUILD's checker (BUILD/
# dual_mipi_min_check, kept beside it as dual_mipi_min_check.recorded), so
# that `ctest --test-dir BUILD` then records each run under RECORDS; run it
# again to put the checker back. replay runs each record's arguments, in a
# copy of its working directory's files and with its environment, under
# both checkers, and compares what each printed on both outputs, its
# status and the files it wrote: OUTDIR/differences.txt lists each record
# that differs, with both outputs beside it in OUTDIR/RECORD/; --version's
# commit is left out of the comparison. Records of
# --show in a terminal are replayed into a file, as the suite's pipes are.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '6,7p' "$0" >&2; exit 2; }

record() { # BUILD RECORDS
  local checker=$1/dual_mipi_min_check kept=$1/dual_mipi_min_check.recorded
  if [[ -f $kept ]]; then
    mv "$kept" "$checker"
    echo "the checker is back in $checker"
    return
  fi
  mkdir -p "$2"
  local records
  records=$(realpath "$2")
  mv "$checker" "$kept"
  gcc -O2 -DRECORDS="\"$records\"" -DCHECKER="\"$(realpath "$kept")\"" \
    -o "$checker" "$here/checker_run_recorder.c"
  echo "runs of $checker are recorded under $records"
}

# One record's run in DIR by CHECKER: out, err, status and the files left.
replay_one() { # RECORD CHECKER DIR
  local record=$1 checker=$2 dir=$3
  mkdir -p "$dir/cwd"
  cp -p "$record/files/." "$dir/cwd/" -r
  local args=() envs=() index=0 arg
  while IFS= read -r -d '' arg; do
    index=$((index + 1))
    if [[ -f $record/arg$index && $arg == /* ]]; then
      # A file named by its path is replayed from the copy, by a relative
      # path that keeps its name, so that both checkers print the same.
      mkdir -p "$dir/cwd/arg$index"
      cp -p "$record/arg$index" "$dir/cwd/arg$index/$(basename "$arg")"
      arg=arg$index/$(basename "$arg")
    elif [[ -f $record/arg$index && ! -e $dir/cwd/$arg ]]; then
      mkdir -p "$dir/cwd/$(dirname "$arg")"
      cp -p "$record/arg$index" "$dir/cwd/$arg"
    fi
    args+=("$arg")
  done <"$record/args"
  while IFS= read -r -d '' arg; do envs+=("$arg"); done <"$record/env"
  local status=0
  (cd "$dir/cwd" && env -i "${envs[@]}" timeout 300 "$checker" "${args[@]}" \
    </dev/null >"$dir/out" 2>"$dir/err") || status=$?
  echo "$status" >"$dir/status"
  # Builds of two commits tell them apart in --version alone.
  sed -i 's/ (commit [0-9a-f]*)$/ (commit)/' "$dir/out"
  (cd "$dir/cwd" && find . -type f | sort | xargs -r -d '\n' sha256sum) >"$dir/written"
}

if [[ ${1:-} == record ]]; then
  (($# == 3)) || usage
  record "$2" "$3"
  exit 0
fi
if [[ ${1:-} == --replay-one ]]; then
  # One record under both checkers: RECORD OLD NEW OUTDIR.
  record=$2 name=$(basename "$2") out=$5/$(basename "$2")
  rm -rf "$out"
  replay_one "$record" "$3" "$out/old"
  replay_one "$record" "$4" "$out/new"
  for part in out err status written; do
    if ! cmp -s "$out/old/$part" "$out/new/$part"; then
      printf '%s\t%s\t%s\n' "$name" "$part" "$(tr '\0' ' ' <"$record/args")"
      exit 0
    fi
  done
  rm -rf "$out"
  exit 0
fi
[[ ${1:-} == replay ]] && (($# == 5)) || usage
records=$(realpath "$2")
old=$(realpath "$3")
new=$(realpath "$4")
mkdir -p "$5"
out=$(realpath "$5")
find "$records" -mindepth 1 -maxdepth 1 -type d -name 'run-*' | sort |
  xargs -r -P "${JOBS:-$(nproc)}" -I{} "$0" --replay-one {} "$old" "$new" "$out" \
    >"$out/differences.txt"
count=$(find "$records" -mindepth 1 -maxdepth 1 -type d -name 'run-*' | wc -l)
differing=$(wc -l <"$out/differences.txt")
echo "$count recorded runs replayed under both checkers: $differing differ (in $out/differences.txt)"
((differing == 0))

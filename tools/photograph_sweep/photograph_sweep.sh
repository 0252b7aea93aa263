#!/usr/bin/env bash
# The photograph sweep: every mate-backgrounds photograph made into 1920x1080
# NV12 frames as a camera gives them (scaled and cropped, BT.601 limited or
# full range, 2x2 chroma, Gaussian noise added by nv12_noise), in many
# variants, all judged by one checker; it counts the frames that fail or warn,
# by verdict and variant, and lists each false verdict with how to remake it.
# Run by hand, not by CI.
#
# Usage: tools/photograph_sweep/photograph_sweep.sh [--quick] CHECKER OUTDIR
#        tools/photograph_sweep/photograph_sweep.sh --make PHOTO VARIANT LUMA CHROMA SEED OUT
# CHECKER is any build's dual_mipi_min_check; NV12_NOISE names nv12_noise
# (default build/default/tools/photograph_sweep/nv12_noise: `cmake --build
# build/default --target nv12_noise`). --quick: noise in steps of 1 and fewer
# variants, a few minutes. JOBS (default 2) frames are made at once: run it
# under taskset. PHOTOS narrows the photographs (a glob, default every *.jpg
# of PHOTO_DIRS). Writes OUTDIR/summary.txt (the table and the false verdicts),
# OUTDIR/results.tsv (a frame a line) and OUTDIR/json/ (the checker's JSON).
# ALLOWED lists the warnings a frame may get (default "dark bright": the
# figures decide those, and a person judges them from the table).
#
# A VARIANT is RANGE/TREATMENT[/jpegQ]: RANGE limited or full; TREATMENT
# plain, overS (S stops more light, clipped, before noise), blurS (Gaussian,
# sigma S), sharp, or viewD+X (of a stereo pair D pixels apart, the crop X
# pixels along the rows); jpegQ compresses the noisy frame with ffmpeg's
# mjpeg at -q:v Q and decodes it back.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
root=$(cd "$here/../.." && pwd)
ffmpeg=${FFMPEG:-ffmpeg}
noise_program=${NV12_NOISE:-$root/build/default/tools/photograph_sweep/nv12_noise}
photo_dirs=${PHOTO_DIRS:-/usr/share/backgrounds/mate/nature /usr/share/backgrounds/mate/abstract /usr/share/backgrounds/mate/desktop}
jobs=${JOBS:-2}
allowed=${ALLOWED:-dark bright}

# The ffmpeg filter that makes VARIANT's clean frame (before noise).
base_filter() { # VARIANT
  local range=${1%%/*} rest=${1#*/}
  local treatment=${rest%%/*}
  local out_range=tv
  [[ $range == full ]] && out_range=pc
  local fit='scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080'
  local filter
  case $treatment in
    plain) filter=$fit ;;
    over*)
      # Light times 2^S in sRGB's gamma of about 2.2, clipped as a
      # saturated sensor clips, each colour on its own.
      local gain
      gain=$(awk -v s="${treatment#over}" 'BEGIN { printf "%.6f", 2 ^ (s / 2.2) }')
      filter="$fit,format=rgb24,lutrgb=r='min(255,val*$gain)':g='min(255,val*$gain)':b='min(255,val*$gain)'"
      ;;
    blur*) filter="$fit,gblur=sigma=${treatment#blur}" ;;
    sharp) filter="$fit,unsharp=5:5:1.5" ;;
    view*)
      local apart=${treatment#view}
      local along=${apart#*+}
      apart=${apart%+*}
      filter="scale=$((1920 + apart)):1080:force_original_aspect_ratio=increase,crop=1920:1080:$along:(ih-1080)/2"
      ;;
    *)
      echo "unknown treatment $treatment" >&2
      return 2
      ;;
  esac
  echo "$filter,scale=out_color_matrix=bt601:out_range=$out_range,format=nv12"
}

# The name of VARIANT's clean frame of PHOTO, jpeg or not.
base_file() { # PHOTO VARIANT
  local variant=${2%%/jpeg*}
  echo "$(basename "$1" .jpg)_${variant//\//_}.yuv"
}

make_base() { # PHOTO VARIANT OUT
  "$ffmpeg" -nostdin -v error -y -i "$1" -vf "$(base_filter "$2")" -frames:v 1 \
    -pix_fmt nv12 -f rawvideo "$3"
}

# Noise on the clean frame, then the variant's compression, if any.
noisy_frame() { # BASE VARIANT LUMA CHROMA SEED OUT
  local quality=${2##*/jpeg}
  if [[ $2 != */jpeg* ]]; then
    "$noise_program" "$1" "$6" "$3" "$4" "$5"
    return
  fi
  local range=pc pixels=yuvj420p
  [[ ${2%%/*} == limited ]] && range=tv pixels=yuv420p
  "$noise_program" "$1" - "$3" "$4" "$5" |
    "$ffmpeg" -nostdin -v error -f rawvideo -pix_fmt nv12 -color_range "$range" -s 1920x1080 -i - \
      -c:v mjpeg -strict -1 -pix_fmt "$pixels" -q:v "$quality" -f mjpeg - |
    "$ffmpeg" -nostdin -v error -y -f mjpeg -i - -vf "scale=in_range=$range:out_range=$range" \
      -pix_fmt nv12 -f rawvideo "$6"
}

if [[ ${1:-} == --make ]]; then
  (($# == 7)) || { sed -n '9,10p' "$0" >&2; exit 2; }
  base=$(mktemp --suffix=.yuv)
  trap 'rm -f "$base"' EXIT
  make_base "$2" "$3" "$base"
  noisy_frame "$base" "$3" "$4" "$5" "$6" "$7"
  exit 0
fi

# One slot: its frames made from the cached clean frames, checked at once
# (a stereo pair's cam0 then cam1; every other frame as a cam0, paired with
# none), then removed. The frames of a slot are of different photographs,
# so that none holds another's rows.
if [[ ${1:-} == --run-slot ]]; then
  out=$2 slot=$3 checker=$4
  work=$out/work/$slot
  mkdir -p "$work"
  files=()
  while IFS=$'\t' read -r _ photo variant luma chroma seed name; do
    base=$out/bases/$(base_file "$photo" "$variant")
    noisy_frame "$base" "$variant" "$luma" "$chroma" "$seed" "$work/$name"
    files+=("$name")
  done < <(awk -F'\t' -v slot="$slot" '$1 == slot' "$out/recipes.tsv")
  status=0
  (cd "$work" && "$checker" --json "${files[@]}" >"$out/json/$slot.json") || status=$?
  ((status <= 1)) || echo "slot $slot: the checker's status $status" >&2
  (cd "$work" && "$checker" "${files[@]}" >"$out/text/$slot.txt") || true
  rm -rf "$work"
  exit 0
fi

quick=false
if [[ ${1:-} == --quick ]]; then
  quick=true
  shift
fi
(($# == 2)) || { sed -n '9,10p' "$0" >&2; exit 2; }
checker=$(realpath "$1")
out=$2
[[ -x $checker ]] || { echo "no checker at $1" >&2; exit 2; }
[[ -x $noise_program ]] || { echo "no nv12_noise at $noise_program (NV12_NOISE)" >&2; exit 2; }
mkdir -p "$out"
out=$(realpath "$out")
rm -rf "$out/json" "$out/text" "$out/work"
mkdir -p "$out/bases" "$out/json" "$out/text"
started=$(date +%s)

photos=()
for dir in $photo_dirs; do
  for photo in "$dir"/${PHOTOS:-*}.jpg; do
    [[ -f $photo ]] && photos+=("$photo")
  done
done
((${#photos[@]} > 0)) || { echo "no photographs in $photo_dirs" >&2; exit 2; }

# The variants, a slot each (a stereo pair's two views share one):
# "VARIANT LUMA CHROMA" lines, "pair D RANGE LUMA CHROMA" for a pair.
steps() { # LAST STEP
  awk -v last="$1" -v step="$2" 'BEGIN { for (s = 0; s <= last + 1e-9; s += step) print s }'
}
variants() {
  local step=0.25 held="0 2 3" few="0:0 1:1 2:1 3:3 5.5:2.75"
  local stops="1 1.5 2 2.5 3" blurs="1 2.5 5" qualities="2 3 5 8 10 12 15 20 25 31"
  local jpeg_noise="0:0 2:1 3:3 5.5:2.75" aparts="10 20 30 40 50 60"
  local pair_noise="2:1 3:3 5.5:2.75" ranges="limited full"
  if $quick; then
    step=1 held="0 3" few="0:0 3:3" stops="1 2 3" blurs="2.5" qualities="5 10 31"
    jpeg_noise="3:3" aparts="10 30 60" pair_noise="3:3" ranges="limited full"
  fi
  local range luma chroma pair
  for range in $ranges; do
    # Luma's noise swept at each held chroma noise, then chroma's.
    for chroma in $held; do
      for luma in $(steps 8 "$step"); do echo "$range/plain $luma $chroma"; done
    done
    for luma in $held; do
      for chroma in $(steps 8 "$step"); do
        [[ " $held " == *" $chroma "* ]] || echo "$range/plain $luma $chroma"
      done
    done
    for pair in $few; do
      for s in $stops; do echo "$range/over$s ${pair%:*} ${pair#*:}"; done
      for s in $blurs; do echo "$range/blur$s ${pair%:*} ${pair#*:}"; done
      echo "$range/sharp ${pair%:*} ${pair#*:}"
    done
    for pair in $jpeg_noise; do
      for q in $qualities; do echo "$range/plain/jpeg$q ${pair%:*} ${pair#*:}"; done
    done
    for pair in $pair_noise; do
      for d in $aparts; do echo "pair $d $range ${pair%:*} ${pair#*:}"; done
    done
  done
}

# recipes.tsv: slot, photograph, variant, luma and chroma sigma, seed, file.
slot=0
: >"$out/recipes.tsv"
while read -r first second third fourth fifth; do
  for index in "${!photos[@]}"; do
    photo=${photos[index]}
    name=$(basename "$photo" .jpg)
    seed=$((slot * 100 + index * 2))
    if [[ $first == pair ]]; then
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$slot" "$photo" "$third/view$second+0" \
        "$fourth" "$fifth" "$seed" "cam0_${name}_$slot.yuv" \
        "$slot" "$photo" "$third/view$second+$second" "$fourth" "$fifth" "$((seed + 1))" \
        "cam1_${name}_$slot.yuv"
    else
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$slot" "$photo" "$first" "$second" "$third" \
        "$seed" "cam0_${name}_$slot.yuv"
    fi
  done >>"$out/recipes.tsv"
  slot=$((slot + 1))
done < <(variants)
frames=$(wc -l <"$out/recipes.tsv")
echo "$frames frames of ${#photos[@]} photographs in $slot slots, $jobs at once"

# The clean frames, each made once.
export -f make_base base_filter
export ffmpeg
awk -F'\t' '{ v = $3; sub(/\/jpeg.*/, "", v); print $2 "\t" v }' "$out/recipes.tsv" | sort -u |
  while IFS=$'\t' read -r photo variant; do
    file=$(base_file "$photo" "$variant")
    [[ -f $out/bases/$file ]] || printf '%s\t%s\t%s\n' "$photo" "$variant" "$out/bases/$file"
  done |
  xargs -d '\n' -P "$jobs" -n 1 bash -c 'IFS=$'"'"'\t'"'"' read -r p v f <<<"$1"; make_base "$p" "$v" "$f.part" && mv "$f.part" "$f"' _
made_bases=$(date +%s)
echo "clean frames made in $((made_bases - started)) s"

seq 0 $((slot - 1)) | xargs -P "$jobs" -I{} "$self" --run-slot "$out" {} "$checker"
checked=$(date +%s)
echo "frames made and checked in $((checked - made_bases)) s"

# results.tsv: the recipe, then pass or FAIL, the failing verdicts, the
# warnings, the luma mean and the checker's line.
for ((s = 0; s < slot; s++)); do
  awk -F'\t' -v slot="$s" '$1 == slot' "$out/recipes.tsv" | paste - "$out/text/$s.txt"
done | awk -F'\t' -v OFS='\t' '{
    line = $8
    head = line; sub(/;.*/, "", head)
    state = head ~ /: FAIL/ ? "FAIL" : head ~ /: pass/ ? "pass" : "other"
    fails = ""; warns = ""
    if (match(head, /: FAIL: [a-z0-9 -]+/)) fails = substr(head, RSTART + 8, RLENGTH - 8)
    if (match(head, /, warning: [a-z0-9 -]+/)) warns = substr(head, RSTART + 11, RLENGTH - 11)
    sub(/,.*/, "", fails)
    mean = ""
    if (match(line, /Y min [0-9]+ max [0-9]+ mean [0-9.]+/)) {
      mean = substr(line, RSTART, RLENGTH); sub(/.* mean /, "", mean)
    }
    print $1, $2, $3, $4, $5, $6, $7, state, fails, warns, mean, line
  }' >"$out/results.tsv"

# The variant's kind, for the table: the treatment without its figures.
ALLOWED=$allowed awk -F'\t' -v quick="$quick" -v seconds="$((checked - started))" \
  -v checker="$checker" -v self="tools/photograph_sweep/$(basename "$0")" '
  function kind(variant,   range, rest, t) {
    range = variant; sub(/\/.*/, "", range)
    rest = variant; sub(/^[a-z]+\//, "", rest)
    t = rest
    if (t ~ /^view/) t = "stereo"
    else if (t ~ /jpeg/) { q = t; sub(/.*jpeg/, "", q); t = (q + 0 <= 10) ? "jpeg q<=10" : "jpeg q>10" }
    else if (t ~ /^over/) t = "over " substr(t, 5)
    else if (t ~ /^blur/) t = "blurred"
    return t " " range
  }
  BEGIN { n = split(ENVIRON["ALLOWED"], a, " "); for (i = 1; i <= n; i++) ok[a[i]] = 1 }
  {
    k = kind($3); tried[k]++; total++
    nv = split($9 " " $10, v, " ")
    bad = ($8 != "pass")
    for (i = 1; i <= nv; i++) {
      word = v[i]; is_fail = index(" " $9 " ", " " word " ") > 0
      key = (is_fail ? "FAIL " : "warn ") word
      count[key SUBSEP k]++; verdicts[key] = 1; kinds[k] = 1
      if (!is_fail && !(word in ok)) bad = 1
    }
    if (bad) {
      false_frames++
      photo = $2; sub(/.*\//, "", photo)
      list[false_frames] = sprintf("%-14s %-26s %-6s luma %-5s chroma %-5s seed %-6s %s%s%s", photo, $3, $8,
                                   $4, $5, $6, $9, ($9 != "" && $10 != "") ? ", warns " : "", $10)
      said = $12; sub(/^[^;]*; [^;]*; [^;]*; [^;]*; [^;]*;? ?/, "", said)
      list[false_frames] = list[false_frames] (said != "" ? "\n    " substr(said, 1, 240) : "")
      how[false_frames] = sprintf("%s --make %s %s %s %s %s %s", self, $2, $3, $4, $5, $6, $7)
    }
  }
  END {
    printf "The photograph sweep%s: %d frames in %d s, checker %s\n\n", quick == "true" ? " (quick)" : "", total, seconds, checker
    printf "%-26s", "variant (frames)"
    nk = 0
    for (k in tried) order[++nk] = k
    for (i = 1; i <= nk; i++) for (j = i + 1; j <= nk; j++) if (order[j] < order[i]) { t = order[i]; order[i] = order[j]; order[j] = t }
    nvd = 0
    for (w in verdicts) vorder[++nvd] = w
    for (i = 1; i <= nvd; i++) for (j = i + 1; j <= nvd; j++) if (vorder[j] < vorder[i]) { t = vorder[i]; vorder[i] = vorder[j]; vorder[j] = t }
    for (j = 1; j <= nvd; j++) printf " %20s", vorder[j]
    printf "\n"
    for (i = 1; i <= nk; i++) {
      printf "%-26s", order[i] " (" tried[order[i]] ")"
      for (j = 1; j <= nvd; j++) printf " %20s", (vorder[j] SUBSEP order[i]) in count ? count[vorder[j], order[i]] : "."
      printf "\n"
    }
    printf "\n%d false verdicts (a failure, or a warning not in \"%s\") of %d frames\n", false_frames, ENVIRON["ALLOWED"], total
    for (i = 1; i <= false_frames; i++) printf "%s\n    %s\n", list[i], how[i]
  }' "$out/results.tsv" >"$out/summary.txt"
sed -n '1,/false verdicts/p' "$out/summary.txt"
echo "summary in $out/summary.txt"

#!/usr/bin/env bash
# The photograph sweep: every mate-backgrounds photograph made into 1920x1080
# NV12 frames as a camera gives them (scaled and cropped, BT.601 limited or
# full range, 2x2 chroma, Gaussian noise added by nv12_noise), in many
# variants, all judged by one checker; it counts the frames that fail or warn,
# by verdict and variant, and lists each false verdict with how to remake it.
# Run by hand, not by CI; docs/testing.md has a run's figures.
#
# Usage: tools/photograph_sweep/photograph_sweep.sh [--quick] [--against OLD_CHECKER] CHECKER OUTDIR
#        tools/photograph_sweep/photograph_sweep.sh --make PHOTO VARIANT LUMA CHROMA SEED OUT
#        tools/photograph_sweep/photograph_sweep.sh --summarize OUTDIR
# e.g. taskset -c 12,13 tools/photograph_sweep/photograph_sweep.sh build/default/dual_mipi_min_check /tmp/sweep
# (10,592 frames, about 10 minutes on two cores; --quick 1,760, 2 minutes).
#
# CHECKER is any build's dual_mipi_min_check. --against: OLD_CHECKER judges
# every frame too, and OUTDIR/differences.txt lists each slot whose JSON or
# lines differ between the two (both kept in json_old/ and text_old/), so
# that a change to the checker is held to the checker before it; the run
# fails where any differs. NV12_NOISE names nv12_noise
# (default build/default/tools/photograph_sweep/nv12_noise, made by `cmake
# --build build/default --target nv12_noise`); cjpeg (libjpeg-turbo-progs)
# adds libjpeg's qualities. --quick: noise in steps of 1 and fewer variants.
# JOBS (default 2) frames are made at once. PHOTOS narrows the photographs (a
# glob, default every *.jpg of PHOTO_DIRS). Writes OUTDIR/summary.txt (the
# table and the false verdicts, each with its --make line), results.tsv (a
# frame a line), json/ (the checker's JSON a slot) and bases/ (the clean
# frames, kept for the next run). --summarize remakes summary.txt, e.g. with
# another ALLOWED: the warnings a frame may get (default "dark bright",
# which its figures decide; the table shows them for a person to judge).
#
# A VARIANT is RANGE/TREATMENT[/COMPRESSION]: RANGE limited or full;
# TREATMENT plain, overS (S stops more light, clipped, before noise), blurS
# (Gaussian, sigma S), sharp, or viewD+X (a stereo pair's view: the crop X
# pixels along the rows of the photograph scaled D pixels wider; view0+0
# twice is one sensor read twice); COMPRESSION jpegQ (ffmpeg's mjpeg at
# -q:v Q) or libjpegQ (cjpeg at quality Q), of the noisy frame, decoded back.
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
  local variant=${2%/*jpeg*}
  echo "$(basename "$1" .jpg)_${variant//\//_}.yuv"
}

make_base() { # PHOTO VARIANT OUT
  "$ffmpeg" -nostdin -v error -y -i "$1" -vf "$(base_filter "$2")" -frames:v 1 \
    -pix_fmt nv12 -f rawvideo "$3"
}

# Noise on the clean frame, then the variant's compression, if any: a
# camera's MJPEG (ffmpeg's mjpeg from the NV12 planes, -q:v 2 to 31), or
# libjpeg's cjpeg by quality (down to 5; its own tables and rounding, which
# set off what ffmpeg's do not) through RGB; either decoded back by ffmpeg.
noisy_frame() { # BASE VARIANT LUMA CHROMA SEED OUT
  local compression=${2##*/}
  local range=pc pixels=yuvj420p
  [[ ${2%%/*} == limited ]] && range=tv pixels=yuv420p
  case $compression in
    jpeg*)
      "$noise_program" "$1" - "$3" "$4" "$5" |
        "$ffmpeg" -nostdin -v error -f rawvideo -pix_fmt nv12 -color_range "$range" -s 1920x1080 \
          -i - -c:v mjpeg -strict -1 -pix_fmt "$pixels" -q:v "${compression#jpeg}" -f mjpeg - |
        "$ffmpeg" -nostdin -v error -y -f mjpeg -i - -vf "scale=in_range=$range:out_range=$range" \
          -pix_fmt nv12 -f rawvideo "$6"
      ;;
    libjpeg*)
      "$noise_program" "$1" - "$3" "$4" "$5" |
        "$ffmpeg" -nostdin -v error -f rawvideo -pix_fmt nv12 -color_range "$range" -s 1920x1080 \
          -i - -f image2pipe -vcodec ppm -pix_fmt rgb24 - |
        cjpeg -quality "${compression#libjpeg}" -baseline -sample 2x2 |
        "$ffmpeg" -nostdin -v error -y -f jpeg_pipe -i - \
          -vf "scale=out_color_matrix=bt601:out_range=$range" -pix_fmt nv12 -f rawvideo "$6"
      ;;
    *) "$noise_program" "$1" "$6" "$3" "$4" "$5" ;;
  esac
}

# A clean frame for the cache, whole or not at all.
if [[ ${1:-} == --make-base ]]; then
  make_base "$2" "$3" "$4.new"
  mv "$4.new" "$4"
  exit 0
fi

if [[ ${1:-} == --make ]]; then
  (($# == 7)) || { sed -n '9,11p' "$0" >&2; exit 2; }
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
  out=$2 slot=$3 checker=$4 old_checker=${5:-}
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
  if [[ -n $old_checker ]]; then
    (cd "$work" && "$old_checker" --json "${files[@]}" >"$out/json_old/$slot.json") || true
    (cd "$work" && "$old_checker" "${files[@]}" >"$out/text_old/$slot.txt") || true
    cmp -s "$out/json/$slot.json" "$out/json_old/$slot.json" &&
      cmp -s "$out/text/$slot.txt" "$out/text_old/$slot.txt" ||
      printf 'slot %s: %s\n' "$slot" "${files[*]}" >"$out/differences/$slot"
  fi
  rm -rf "$work"
  exit 0
fi

# The variants, a slot each (a stereo pair's two views share one):
# "VARIANT LUMA CHROMA" lines, "pair D RANGE LUMA CHROMA" for a pair (D 0:
# one sensor read twice, which must warn near-identical).
steps() { # LAST STEP
  awk -v last="$1" -v step="$2" 'BEGIN { for (s = 0; s <= last + 1e-9; s += step) print s }'
}
variants() {
  local step=0.25 held="0 2 3" few="0:0 1:1 2:1 3:3 5.5:2.75"
  local stops="1 1.5 2 2.5 3" blurs="1 2.5 5" qualities="2 3 5 8 10 12 15 20 25 31"
  local jpeg_noise="0:0 2:1 3:3 5.5:2.75" libjpeg_qualities="5 7 10 15 25"
  local libjpeg_noise="0:0 3:3 5.5:2.75" aparts="0 10 20 30 40 50 60"
  local pair_noise="2:1 3:3 5.5:2.75"
  if $quick; then
    step=1 held="0 3" few="0:0 3:3" stops="1 2 3" blurs="2.5" qualities="5 10 31"
    jpeg_noise="3:3" libjpeg_qualities="5 10" libjpeg_noise="3:3" aparts="0 10 30 60"
    pair_noise="3:3"
  fi
  local range luma chroma pair
  for range in limited full; do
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
    if command -v cjpeg >/dev/null; then
      for pair in $libjpeg_noise; do
        for q in $libjpeg_qualities; do echo "$range/plain/libjpeg$q ${pair%:*} ${pair#*:}"; done
      done
    fi
    for pair in $pair_noise; do
      for d in $aparts; do echo "pair $d $range ${pair%:*} ${pair#*:}"; done
    done
  done
}

# The table and the false verdicts of OUTDIR's results.tsv.
summarize() { # OUTDIR SECONDS
  ALLOWED=$allowed awk -F'\t' -v title="The photograph sweep$($quick && echo ' (quick)')" \
    -v seconds="$2" -v checker="$checker" -v self="tools/photograph_sweep/$(basename "$0")" \
    -f "$here/sweep_summary.awk" "$1/results.tsv" >"$1/summary.txt"
  sed -n '1,/false verdicts/p' "$1/summary.txt"
  echo "summary in $1/summary.txt"
}

if [[ ${1:-} == --summarize ]]; then
  (($# == 2)) || { sed -n '9,11p' "$0" >&2; exit 2; }
  quick=false checker="(as run)"
  summarize "$2" 0
  exit 0
fi

quick=false
if [[ ${1:-} == --quick ]]; then
  quick=true
  shift
fi
old_checker=
if [[ ${1:-} == --against ]]; then
  old_checker=$(realpath "${2:-}")
  [[ -x $old_checker ]] || { echo "no checker at ${2:-} to compare with" >&2; exit 2; }
  shift 2
fi
(($# == 2)) || { sed -n '9,11p' "$0" >&2; exit 2; }
checker=$(realpath "$1")
out=$2
[[ -x $checker ]] || { echo "no checker at $1" >&2; exit 2; }
[[ -x $noise_program ]] || { echo "no nv12_noise at $noise_program (NV12_NOISE)" >&2; exit 2; }
command -v cjpeg >/dev/null || echo "no cjpeg (libjpeg-turbo-progs): no libjpeg qualities" >&2
mkdir -p "$out"
out=$(realpath "$out")
rm -rf "$out/json" "$out/text" "$out/work" "$out/json_old" "$out/text_old" "$out/differences" \
  "$out/differences.txt"
mkdir -p "$out/bases" "$out/json" "$out/text"
[[ -z $old_checker ]] || mkdir -p "$out/json_old" "$out/text_old" "$out/differences"
started=$(date +%s)

photos=()
for dir in $photo_dirs; do
  for photo in "$dir"/${PHOTOS:-*}.jpg; do
    [[ -f $photo ]] && photos+=("$photo")
  done
done
((${#photos[@]} > 0)) || { echo "no photographs in $photo_dirs" >&2; exit 2; }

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
awk -F'\t' '{ v = $3; sub(/\/[a-z]*jpeg.*/, "", v); print $2 "\t" v }' "$out/recipes.tsv" | sort -u |
  while IFS=$'\t' read -r photo variant; do
    file=$out/bases/$(base_file "$photo" "$variant")
    [[ -f $file ]] || printf '%s\n%s\n%s\n' "$photo" "$variant" "$file"
  done |
  xargs -r -d '\n' -n 3 -P "$jobs" "$self" --make-base
made_bases=$(date +%s)
echo "clean frames made in $((made_bases - started)) s"

seq 0 $((slot - 1)) | xargs -P "$jobs" -I{} "$self" --run-slot "$out" {} "$checker" "$old_checker"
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
summarize "$out" "$((checked - started))"
if [[ -n $old_checker ]]; then
  find "$out/differences" -type f -print0 | sort -z -V | xargs -0 -r cat >"$out/differences.txt"
  differing=$(wc -l <"$out/differences.txt")
  echo "against $old_checker: $differing of $slot slots differ (in $out/differences.txt)"
  ((differing == 0))
fi

#!/usr/bin/env bash
# The photograph sweep: camera photographs made into NV12 frames as cameras
# give them (scaled and cropped, BT.601 limited or full range, 2x2 chroma,
# Gaussian noise added by nv12_noise, or a Bayer mosaic's raw path through
# bayer_path and ffmpeg), in many variants, all judged by one checker; it
# counts the frames that fail or warn, by verdict and variant, lists each
# false verdict with how to remake it, and measures how near the real
# frames come to the failing verdicts' thresholds (sweep_margins). Run by
# hand, not by CI; docs/testing.md has a run's figures.
#
# Usage: tools/photograph_sweep/photograph_sweep.sh [--quick] [--photographs DIR] [--against OLD_CHECKER] CHECKER OUTDIR
#        tools/photograph_sweep/photograph_sweep.sh --make PHOTO VARIANT LUMA CHROMA SEED OUT [WIDTHxHEIGHT]
#        tools/photograph_sweep/photograph_sweep.sh --summarize OUTDIR
# e.g. taskset -c 7-14 env JOBS=8 tools/photograph_sweep/photograph_sweep.sh \
#        --photographs /tmp/sweep_photos build/default/dual_mipi_min_check /tmp/sweep
#
# The photographs: mate-backgrounds' (PHOTO_DIRS, default the nature,
# abstract and desktop folders of /usr/share/backgrounds/mate), and with
# --photographs DIR those photographs.txt names under DIR, which
# fetch_photographs.sh DIR fetches (opencv-doc's and
# plasma-workspace-wallpapers' camera photographs). The mate photographs
# get every variant of the long list at 1920x1080; every photograph gets
# the wide list's at 1920x1080 and at its own size (cropped by a row or a
# column to even), a frame of the photograph scaled up where it is smaller.
#
# CHECKER is any build's dual_mipi_min_check. --against: OLD_CHECKER judges
# every frame too, and OUTDIR/differences.txt lists each slot whose JSON or
# lines differ between the two (both kept in json_old/ and text_old/), so
# that a change to the checker is held to the checker before it; the run
# fails where any differs. The programs are looked for in PROGRAMS (default
# build/default/tools/photograph_sweep, made by `cmake --build build/default
# --target nv12_noise bayer_path sweep_margins`); cjpeg
# (libjpeg-turbo-progs) adds libjpeg's qualities. --quick: noise in steps of
# 1 and fewer variants. JOBS (default 2) slots are made at once. PHOTOS
# narrows the photographs (a glob on their names). Writes OUTDIR/summary.txt
# (the tables, the false verdicts, each with its --make line, and the
# margins), results.tsv (a frame a line), margins.tsv (sweep_margins'
# figures, a frame a line), json/ (the checker's JSON a slot) and bases/
# (the clean frames that serve more than one frame, kept for the next run).
# --summarize remakes summary.txt, e.g. with another ALLOWED: the warnings
# a frame may get (default "dark bright grey": the first two a person
# judges by the picture, and grey is a fact of every chroma byte).
#
# A VARIANT is RANGE/TREATMENT[/COMPRESSION]: RANGE limited or full;
# TREATMENT
#   plain; overS / dimS: S stops more (clipped) or less light, before noise;
#   blurS: Gaussian, sigma S; sharp: unsharp mask;
#   vblurN: a camera tilting, a box blur over N rows; dblurN: the same
#     along a diagonal (turned 45 degrees, blurred, turned back);
#   shakeN: a box blur N by N;
#   flickerF_A: a rolling shutter at 30 fps under mains light of F Hz,
#     flickering at 2F: light times 1 + A sin(2 pi row / (15 height / F)),
#     3.3 bands a frame at 50 Hz, 4 at 60;
#   monitorK_D: a screen of stripes in the middle quarter of the picture,
#     the whole frame then turned D degrees; K v2, v4 (columns 1 and 2
#     pixels wide), h4 (rows 2 high) or rgb3 (red, green and blue columns);
#   vignetteA: lens shading, ffmpeg's vignette of angle A radians;
#   mono: a monochrome sensor, chroma 128 throughout (noise in luma alone);
#   bayer: an RGGB mosaic of the picture, LUMA sigma of noise on its raw
#     samples (CHROMA unused), bilinear demosaicing (bayer_path), then
#     ffmpeg's hqdn3d and unsharp, as an image processor's path;
#   viewD+X: a stereo pair's view, the crop X pixels along the rows of the
#     photograph scaled D pixels wider (view0+0 twice is one sensor read
#     twice); overlapL / overlapR: the left and right 65 % of the
#     photograph, as two cameras side by side see it;
# COMPRESSION jpegQ (ffmpeg's mjpeg at -q:v Q) or libjpegQ (cjpeg at
# quality Q), of the noisy frame, decoded back.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
root=$(cd "$here/../.." && pwd)
ffmpeg=${FFMPEG:-ffmpeg}
programs=${PROGRAMS:-$root/build/default/tools/photograph_sweep}
photo_dirs=${PHOTO_DIRS:-/usr/share/backgrounds/mate/nature /usr/share/backgrounds/mate/abstract /usr/share/backgrounds/mate/desktop}
jobs=${JOBS:-2}
allowed=${ALLOWED:-dark bright grey}
usage() { sed -n '11,13p' "$self" >&2; exit 2; }

# The ffmpeg filter that makes VARIANT's clean frame (before noise) at
# WIDTHxHEIGHT; a bayer frame's is RGB24, the others' NV12.
base_filter() { # VARIANT WIDTH HEIGHT
  local range=${1%%/*} rest=${1#*/} w=$2 h=$3
  local treatment=${rest%%/*}
  local out_range=tv
  [[ $range == full ]] && out_range=pc
  local fit="scale=$w:$h:force_original_aspect_ratio=increase,crop=$w:$h"
  local to_nv12="scale=out_color_matrix=bt601:out_range=$out_range,format=nv12"
  local filter gain
  case $treatment in
    plain) filter=$fit ;;
    overlapL) filter="crop=trunc(iw*0.65/2)*2:ih:0:0,$fit" ;;
    overlapR) filter="crop=trunc(iw*0.65/2)*2:ih:iw-trunc(iw*0.65/2)*2:0,$fit" ;;
    over* | dim*)
      # Light times 2^S in sRGB's gamma of about 2.2, clipped as a
      # saturated sensor clips, each colour on its own.
      if [[ $treatment == over* ]]; then
        gain=$(awk -v s="${treatment#over}" 'BEGIN { printf "%.6f", 2 ^ (s / 2.2) }')
      else
        gain=$(awk -v s="${treatment#dim}" 'BEGIN { printf "%.6f", 2 ^ (-s / 2.2) }')
      fi
      filter="$fit,format=rgb24,lutrgb=r='min(255,val*$gain)':g='min(255,val*$gain)':b='min(255,val*$gain)'"
      ;;
    blur*) filter="$fit,gblur=sigma=${treatment#blur}" ;;
    sharp) filter="$fit,unsharp=5:5:1.5" ;;
    vblur*) filter="$fit,$(column_blur "${treatment#vblur}")" ;;
    dblur*)
      # On a frame a blur longer each way, so that no corner blurs in
      # the black that turning leaves.
      local n=${treatment#dblur}
      local wide=$((w + 2 * n)) high=$((h + 2 * n))
      filter="scale=$wide:$high:force_original_aspect_ratio=increase,crop=$wide:$high"
      filter+=",rotate=PI/4:ow=hypot(iw\,ih):oh=ow,$(column_blur "$n")"
      filter+=",rotate=-PI/4:ow=$wide:oh=$high,crop=$w:$h:$n:$n"
      ;;
    shake*)
      local radius=$(((${treatment#shake} - 1) / 2))
      filter="$fit,format=gbrp,avgblur=sizeX=$radius:sizeY=$radius"
      ;;
    flicker*)
      local hertz=${treatment#flicker}
      local amplitude=${hertz#*_}
      hertz=${hertz%_*}
      local light="pow(1+$amplitude*sin(2*PI*Y*$hertz/(15*H)),1/2.2)"
      filter="$fit,format=gbrp,geq=r='min(255,r(X,Y)*$light)':g='min(255,g(X,Y)*$light)':b='min(255,b(X,Y)*$light)'"
      ;;
    monitor*)
      # Drawn on a frame larger each way than the turn takes in, then cut.
      local kind=${treatment#monitor}
      local degrees=${kind#*_}
      kind=${kind%_*}
      local margin=$(((w + h) / 50 + 4))
      local wide=$((w + 2 * margin)) high=$((h + 2 * margin))
      local inside='between(X,W/4,3*W/4)*between(Y,H/4,3*H/4)'
      local r g b
      case $kind in
        v2) r='if(mod(X,2),230,25)' g=$r b=$r ;;
        v4) r='if(mod(floor(X/2),2),230,25)' g=$r b=$r ;;
        h4) r='if(mod(floor(Y/2),2),230,25)' g=$r b=$r ;;
        rgb3) r='if(eq(mod(X,3),0),230,25)' g='if(eq(mod(X,3),1),230,25)' b='if(eq(mod(X,3),2),230,25)' ;;
        *)
          echo "unknown stripes $kind" >&2
          return 2
          ;;
      esac
      filter="scale=$wide:$high:force_original_aspect_ratio=increase,crop=$wide:$high,format=gbrp"
      filter+=",geq=r='if($inside,$r,r(X,Y))':g='if($inside,$g,g(X,Y))':b='if($inside,$b,b(X,Y))'"
      filter+=",rotate=$degrees*PI/180,crop=$w:$h:$margin:$margin"
      ;;
    vignette*) filter="$fit,format=rgb24,vignette=angle=${treatment#vignette}" ;;
    mono) to_nv12+=",format=yuv420p,lutyuv=u=128:v=128,format=nv12" filter=$fit ;;
    bayer) to_nv12="format=rgb24" filter=$fit ;;
    view*)
      local apart=${treatment#view}
      local along=${apart#*+}
      apart=${apart%+*}
      filter="scale=$((w + apart)):$h:force_original_aspect_ratio=increase,crop=$w:$h:$along:(ih-$h)/2"
      ;;
    *)
      echo "unknown treatment $treatment" >&2
      return 2
      ;;
  esac
  echo "$filter,$to_nv12"
}

# ffmpeg's convolution as a box blur down N rows (N odd, 3 to 49), each of
# R, G and B.
column_blur() { # N
  local ones
  ones=$(awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%s1", i ? " " : "" }')
  local filter="format=gbrp,convolution="
  for plane in 0 1 2; do
    filter+="${plane}m='$ones':${plane}rdiv=1/$1:${plane}mode=column:"
  done
  echo "${filter%:}"
}

# The name of VARIANT's clean frame of the photograph NAME at SIZE, of the
# variant without its compression.
base_file() { # NAME SIZE VARIANT
  local variant=${3%/*jpeg*} suffix=yuv
  [[ $variant == */bayer ]] && suffix=rgb
  echo "${1}_${2}_${variant//\//_}.$suffix"
}

make_base() { # PHOTO VARIANT SIZE OUT
  local w=${3%x*} h=${3#*x} filter pixels
  filter=$(base_filter "$2" "$w" "$h")
  # swscale makes a grey picture's chroma 0 in full range: through RGB.
  pixels=$(ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 "$1")
  [[ $pixels != gray* && $pixels != ya* ]] || filter="format=gbrp,$filter"
  "$ffmpeg" -nostdin -v error -y -i "$1" -vf "$filter" -frames:v 1 -f rawvideo "$4"
}

# Noise on the clean frame, then the variant's compression, if any: a
# camera's MJPEG (ffmpeg's mjpeg from the NV12 planes, -q:v 2 to 31), or
# libjpeg's cjpeg by quality (down to 5; its own tables and rounding, which
# set off what ffmpeg's do not) through RGB; either decoded back by ffmpeg.
# A bayer frame's noise is on its raw samples, then an image processor's
# denoising and sharpening.
noisy_frame() { # BASE VARIANT LUMA CHROMA SEED SIZE OUT
  local compression=${2##*/} size=$6
  local range=pc pixels=yuvj420p out_range=pc
  [[ ${2%%/*} == limited ]] && range=tv pixels=yuv420p out_range=tv
  case $compression in
    bayer)
      "$programs/bayer_path" "$1" - "$3" "$5" "$size" |
        "$ffmpeg" -nostdin -v error -y -f rawvideo -pix_fmt rgb24 -s "$size" -i - \
          -vf "scale=out_color_matrix=bt601:out_range=$out_range,format=yuv444p,hqdn3d=4:3:6:4.5,unsharp=5:5:0.8:5:5:0,format=nv12" \
          -f rawvideo "$7"
      ;;
    jpeg*)
      "$programs/nv12_noise" "$1" - "$3" "$4" "$5" "$size" |
        "$ffmpeg" -nostdin -v error -f rawvideo -pix_fmt nv12 -color_range "$range" -s "$size" \
          -i - -c:v mjpeg -strict -1 -pix_fmt "$pixels" -q:v "${compression#jpeg}" -f mjpeg - |
        "$ffmpeg" -nostdin -v error -y -f mjpeg -i - -vf "scale=in_range=$range:out_range=$range" \
          -pix_fmt nv12 -f rawvideo "$7"
      ;;
    libjpeg*)
      "$programs/nv12_noise" "$1" - "$3" "$4" "$5" "$size" |
        "$ffmpeg" -nostdin -v error -f rawvideo -pix_fmt nv12 -color_range "$range" -s "$size" \
          -i - -f image2pipe -vcodec ppm -pix_fmt rgb24 - |
        cjpeg -quality "${compression#libjpeg}" -baseline -sample 2x2 |
        "$ffmpeg" -nostdin -v error -y -f jpeg_pipe -i - \
          -vf "scale=out_color_matrix=bt601:out_range=$range" -pix_fmt nv12 -f rawvideo "$7"
      ;;
    *) "$programs/nv12_noise" "$1" "$7" "$3" "$4" "$5" "$size" ;;
  esac
}

# A clean frame for the cache, whole or not at all.
if [[ ${1:-} == --make-base ]]; then
  make_base "$2" "$3" "$4" "$5.new"
  mv "$5.new" "$5"
  exit 0
fi

if [[ ${1:-} == --make ]]; then
  (($# == 7 || $# == 8)) || usage
  size=${8:-1920x1080}
  base=$(mktemp --suffix=.yuv)
  trap 'rm -f "$base"' EXIT
  make_base "$2" "$3" "$size" "$base"
  noisy_frame "$base" "$3" "$4" "$5" "$6" "$size" "$7"
  exit 0
fi

# One slot: its frames made (from the cached clean frames, or a clean frame
# of its own made and removed), checked at once at the slot's size (a pair's
# cam0 then cam1; every other frame as a cam0, paired with none), measured
# by sweep_margins, then removed. The frames of a slot are of different
# photographs, so that none holds another's rows.
if [[ ${1:-} == --run-slot ]]; then
  out=$2 slot=$3 checker=$4 old_checker=${5:-}
  work=$out/work/$slot
  mkdir -p "$work"
  files=()
  slot_size=
  while IFS=$'\t' read -r _ photo size variant luma chroma seed name base_name _; do
    base=$out/bases/$base_name
    if [[ ! -f $base ]]; then
      base=$work/$base_name
      make_base "$photo" "$variant" "$size" "$base"
    fi
    noisy_frame "$base" "$variant" "$luma" "$chroma" "$seed" "$size" "$work/$name"
    [[ $base != "$work"/* ]] || rm -f "$base"
    files+=("$name")
    slot_size=$size
  done < <(awk -F'\t' -v slot="$slot" '$1 == slot' "$out/recipes.tsv")
  status=0
  (cd "$work" && "$checker" --json --size "$slot_size" "${files[@]}" >"$out/json/$slot.json") || status=$?
  ((status <= 1)) || echo "slot $slot: the checker's status $status" >&2
  (cd "$work" && "$checker" --size "$slot_size" "${files[@]}" >"$out/text/$slot.txt") || true
  (cd "$work" && "$programs/sweep_margins" "$slot_size" "${files[@]}" >"$out/margins/$slot.tsv") ||
    echo "slot $slot: sweep_margins failed" >&2
  if [[ -n $old_checker ]]; then
    (cd "$work" && "$old_checker" --json --size "$slot_size" "${files[@]}" >"$out/json_old/$slot.json") || true
    (cd "$work" && "$old_checker" --size "$slot_size" "${files[@]}" >"$out/text_old/$slot.txt") || true
    cmp -s "$out/json/$slot.json" "$out/json_old/$slot.json" &&
      cmp -s "$out/text/$slot.txt" "$out/text_old/$slot.txt" ||
      printf 'slot %s: %s\n' "$slot" "${files[*]}" >"$out/differences/$slot"
  fi
  rm -rf "$work"
  exit 0
fi

# The variants, a slot each at each size (a pair's two frames share one):
# "VARIANT LUMA CHROMA" lines; "pair D RANGE LUMA CHROMA" for a stereo pair
# (D 0: one sensor read twice, which must warn near-identical); "overlap
# RANGE LUMA CHROMA" for the left and right 65 % as a pair; "scenes RANGE
# LUMA CHROMA" for two photographs as a pair.
steps() { # LAST STEP
  awk -v last="$1" -v step="$2" 'BEGIN { for (s = 0; s <= last + 1e-9; s += step) print s }'
}
# The long list, of the mate photographs at 1920x1080: noise swept finely.
long_variants() {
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
# The wide list, of every photograph at 1920x1080 and at its own size: a
# few noise levels, and every camera path.
wide_variants() {
  local range pair kind degrees
  if $quick; then
    for range in limited full; do
      echo "$range/plain 3 3"
      echo "scenes $range 2 1"
    done
    echo "limited/plain/jpeg5 3 3"
    echo "limited/bayer 4 0"
    echo "limited/vblur25 2 2"
    echo "limited/dblur25 2 2"
    echo "limited/flicker50_0.5 2 1"
    echo "limited/monitorv4_1 2 1"
    echo "limited/monitorh4_1 2 1"
    echo "limited/dim4 8 4"
    echo "limited/vignette0.9 2 1"
    echo "limited/mono 2 0"
    echo "overlap limited 3 3"
    echo "pair 0 limited 3 3"
    echo "pair 30 limited 3 3"
    return
  fi
  for range in limited full; do
    for pair in 0:0 1:1 2:1 3:3 5.5:2.75 8:4; do echo "$range/plain ${pair%:*} ${pair#*:}"; done
    for q in 5 15 31; do echo "$range/plain/jpeg$q 3 3"; done
    if command -v cjpeg >/dev/null; then
      for q in 5 15; do echo "$range/plain/libjpeg$q 3 3"; done
    fi
    echo "scenes $range 2 1"
    echo "overlap $range 3 3"
    echo "$range/bayer 4 0"
    echo "$range/vblur25 2 2"
    echo "$range/monitorv4_1 2 1"
    echo "$range/flicker50_0.5 2 1"
    echo "$range/dim4 8 4"
    echo "$range/mono 2 0"
  done
  range=limited
  for pair in 0:0 3:3; do
    for s in 1 2 3; do echo "$range/over$s ${pair%:*} ${pair#*:}"; done
  done
  echo "$range/blur2.5 2 1"
  echo "$range/sharp 2 1"
  for luma in 0 2 8; do echo "$range/bayer $luma 0"; done
  echo "$range/vblur9 2 2"
  echo "$range/vblur41 2 2"
  echo "$range/vblur25 0 0"
  echo "$range/vblur41 0 0"
  echo "$range/dblur25 2 2"
  echo "$range/dblur41 2 2"
  echo "$range/shake31 2 2"
  echo "$range/flicker50_0.2 2 1"
  echo "$range/flicker60_0.2 2 1"
  echo "$range/flicker60_0.5 2 1"
  for kind in v2 v4 h4 rgb3; do
    for degrees in 0.5 1 1.5; do
      [[ $kind$degrees == v41 ]] || echo "$range/monitor${kind}_$degrees 2 1"
    done
  done
  echo "$range/dim3 6 3"
  echo "$range/dim5 10 5"
  echo "$range/vignette0.6 2 1"
  echo "$range/vignette0.9 2 1"
  echo "$range/mono 0 0"
  echo "$range/mono 5 0"
  echo "overlap $range 2 1"
  for d in 0 10 30 60; do echo "pair $d $range 3 3"; done
}

# The table, the false verdicts and the margins of OUTDIR's results.tsv.
summarize() { # OUTDIR SECONDS
  ALLOWED=$allowed awk -F'\t' -v title="The photograph sweep$($quick && echo ' (quick)')" \
    -v seconds="$2" -v checker="$checker" -v self="tools/photograph_sweep/$(basename "$0")" \
    -f "$here/sweep_summary.awk" "$1/results.tsv" >"$1/summary.txt"
  awk -F'\t' -v self="tools/photograph_sweep/$(basename "$0")" -f "$here/sweep_margins.awk" \
    "$1/results.tsv" "$1/margins.tsv" >>"$1/summary.txt"
  sed -n '1,/false verdicts/p' "$1/summary.txt"
  echo "summary in $1/summary.txt"
}

if [[ ${1:-} == --summarize ]]; then
  (($# == 2)) || usage
  quick=false checker="(as run)"
  summarize "$2" 0
  exit 0
fi

quick=false
fetched=
old_checker=
while (($# > 2)); do
  case $1 in
    --quick)
      quick=true
      shift
      ;;
    --photographs)
      fetched=$(realpath "$2")
      [[ -d $fetched ]] || { echo "no photographs at $2 (fetch_photographs.sh $2)" >&2; exit 2; }
      shift 2
      ;;
    --against)
      old_checker=$(realpath "$2")
      [[ -x $old_checker ]] || { echo "no checker at $2 to compare with" >&2; exit 2; }
      shift 2
      ;;
    *) usage ;;
  esac
done
(($# == 2)) || usage
checker=$(realpath "$1")
out=$2
[[ -x $checker ]] || { echo "no checker at $1" >&2; exit 2; }
for program in nv12_noise bayer_path sweep_margins; do
  [[ -x $programs/$program ]] || { echo "no $program in $programs (PROGRAMS)" >&2; exit 2; }
done
command -v cjpeg >/dev/null || echo "no cjpeg (libjpeg-turbo-progs): no libjpeg qualities" >&2
mkdir -p "$out"
out=$(realpath "$out")
rm -rf "$out/json" "$out/text" "$out/margins" "$out/work" "$out/json_old" "$out/text_old" \
  "$out/differences" "$out/differences.txt"
mkdir -p "$out/bases" "$out/json" "$out/text" "$out/margins"
[[ -z $old_checker ]] || mkdir -p "$out/json_old" "$out/text_old" "$out/differences"
started=$(date +%s)

# photographs.tsv: name, file, own size (even), and whether the mate
# photographs' long list is its.
: >"$out/photographs.tsv"
add_photograph() { # NAME FILE LONG
  # shellcheck disable=SC2053 # PHOTOS is a glob
  [[ -z ${PHOTOS:-} || $1 == $PHOTOS ]] || return 0
  local size
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$2")
  printf '%s\t%s\t%sx%s\t%s\n' "$1" "$2" $((${size%x*} / 2 * 2)) $((${size#*x} / 2 * 2)) "$3" \
    >>"$out/photographs.tsv"
}
for dir in $photo_dirs; do
  for photo in "$dir"/*.jpg; do
    [[ -f $photo ]] && add_photograph "$(basename "$photo" .jpg)" "$photo" long
  done
done
if [[ -n $fetched ]]; then
  while IFS=$'\t' read -r name path; do
    [[ -f $fetched/$path ]] || { echo "no $path under $fetched (fetch_photographs.sh)" >&2; exit 2; }
    add_photograph "$name" "$fetched/$path" wide
  done < <(grep -v '^#' "$here/photographs.txt")
fi
photo_count=$(wc -l <"$out/photographs.tsv")
((photo_count > 0)) || { echo "no photographs" >&2; exit 2; }

# recipes.tsv: slot, photograph's file, size, variant, luma and chroma
# sigma, seed, frame's file, clean frame's file, and how the photograph was
# scaled to the size (own, down or up).
{
  long_variants | sed 's/^/long /'
  wide_variants | sed 's/^/wide /'
} | awk -v OFS='\t' -F'\t' -v photographs="$out/photographs.tsv" '
  BEGIN {
    slot = 0
    while ((getline line < photographs) > 0) {
      split(line, f, "\t"); n++
      name[n] = f[1]; file[n] = f[2]; own[n] = f[3]; long[n] = f[4] == "long"
    }
  }
  function scaling(i, size,   w, h, pw, ph) {
    if (size == own[i]) return "own"
    w = size; sub(/x.*/, "", w); h = size; sub(/.*x/, "", h)
    pw = own[i]; sub(/x.*/, "", pw); ph = own[i]; sub(/.*x/, "", ph)
    return (w / pw > h / ph ? w / pw : h / ph) > 1 ? "up" : "down"
  }
  function base(i, size, variant,   v) {
    v = variant; sub(/\/[a-z]*jpeg.*/, "", v); gsub(/\//, "_", v)
    return name[i] "_" size "_" v (v ~ /_bayer$/ ? ".rgb" : ".yuv")
  }
  function frame(i, size, variant, luma, chroma, seed, camera) {
    print slot, file[i], size, variant, luma, chroma, seed, camera "_" name[i] "_" slot ".yuv",
      base(i, size, variant), scaling(i, size)
  }
  {
    split($0, word, " "); list = word[1]
    sizes = list == "long" ? "1920x1080" : "1920x1080 own"
    ns = split(sizes, size_list, " ")
    for (s = 1; s <= ns; s++) {
      # Own sizes: a slot for each size that photographs have.
      delete groups; ng = 0
      for (i = 1; i <= n; i++) {
        if (list == "long" && !long[i]) continue
        key = size_list[s] == "own" ? own[i] : "1920x1080"
        if (!(key in groups)) { groups[key] = ++ng; group_size[ng] = key }
        g = groups[key]
        group_members[g, ++group_count[g]] = i
      }
      for (g = 1; g <= ng; g++) {
        size = group_size[g]; count = group_count[g]
        made = 0
        if (word[2] == "scenes") {
          # Each photograph once: the first half as cam0, the second as cam1.
          half = int(count / 2)
          for (k = 1; k <= half; k++) {
            i = group_members[g, k]; j = group_members[g, k + half]
            frame(i, size, word[3] "/plain", word[4], word[5], slot * 1000 + 2 * k, "cam0")
            frame(j, size, word[3] "/plain", word[4], word[5], slot * 1000 + 2 * k + 1, "cam1")
            made = 1
          }
        } else {
          for (k = 1; k <= count; k++) {
            i = group_members[g, k]; seed = slot * 1000 + 2 * k
            if (word[2] == "pair") {
              frame(i, size, word[4] "/view" word[3] "+0", word[5], word[6], seed, "cam0")
              frame(i, size, word[4] "/view" word[3] "+" word[3], word[5], word[6], seed + 1, "cam1")
            } else if (word[2] == "overlap") {
              frame(i, size, word[3] "/overlapL", word[4], word[5], seed, "cam0")
              frame(i, size, word[3] "/overlapR", word[4], word[5], seed + 1, "cam1")
            } else {
              frame(i, size, word[2], word[3], word[4], seed, "cam0")
            }
            made = 1
          }
        }
        for (k = 1; k <= count; k++) delete group_members[g, k]
        delete group_count[g]
        slot += made
      }
    }
  }' >"$out/recipes.tsv"
slots=$(awk -F'\t' 'END { print $1 + 1 }' "$out/recipes.tsv")
frames=$(wc -l <"$out/recipes.tsv")
echo "$frames frames of $photo_count photographs in $slots slots, $jobs at once"

# The clean frames that serve more than one frame, each made once.
awk -F'\t' '{ uses[$9]++; photo[$9] = $2; variant[$9] = $4; size[$9] = $3 }
  END { for (b in uses) if (uses[b] > 1) print photo[b] "\n" variant[b] "\n" size[b] "\n" b }' \
  "$out/recipes.tsv" |
  while read -r photo && read -r variant && read -r size && read -r file; do
    [[ -f $out/bases/$file ]] || printf '%s\n%s\n%s\n%s\n' "$photo" "$variant" "$size" "$out/bases/$file"
  done |
  xargs -r -d '\n' -n 4 -P "$jobs" "$self" --make-base
made_bases=$(date +%s)
echo "clean frames made in $((made_bases - started)) s"

seq 0 $((slots - 1)) | xargs -P "$jobs" -I{} "$self" --run-slot "$out" {} "$checker" "$old_checker"
checked=$(date +%s)
echo "frames made and checked in $((checked - made_bases)) s"

# results.tsv: the recipe, then pass or FAIL, the failing verdicts, the
# warnings, the luma mean and the checker's line; margins.tsv: the slot
# and sweep_margins' line of each frame.
# The JSON's figures of a frame a line, as key=value words.
json_details() { # JSON
  awk '/"file": / {
    words = ""
    n = split("looks_like chroma_offset stride chroma_stride holds torn flipped stops cast swapped", keys, " ")
    for (i = 1; i <= n; i++) {
      if (match($0, "\"" keys[i] "\": (\"[^\"]*\"|\\[[^]]*\\]|[-0-9.a-z]+)")) {
        value = substr($0, RSTART + length(keys[i]) + 4, RLENGTH - length(keys[i]) - 4)
        gsub(/[" ]/, "", value)
        words = words (words == "" ? "" : " ") keys[i] "=" value
      }
    }
    print words
  }' "$1"
}
for ((s = 0; s < slots; s++)); do
  awk -F'\t' -v slot="$s" '$1 == slot' "$out/recipes.tsv" | paste - "$out/text/$s.txt" <(json_details "$out/json/$s.json")
done | awk -F'\t' -v OFS='\t' '{
    line = $11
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
    print $1, $2, $3, $4, $5, $6, $7, $8, $10, state, fails, warns, mean, line, $12
  }' >"$out/results.tsv"
for ((s = 0; s < slots; s++)); do
  sed "s/^/$s\t/" "$out/margins/$s.tsv"
done >"$out/margins.tsv"
summarize "$out" "$((checked - started))"
if [[ -n $old_checker ]]; then
  find "$out/differences" -type f -print0 | sort -z -V | xargs -0 -r cat >"$out/differences.txt"
  differing=$(wc -l <"$out/differences.txt")
  echo "against $old_checker: $differing of $slots slots differ (in $out/differences.txt)"
  ((differing == 0))
fi

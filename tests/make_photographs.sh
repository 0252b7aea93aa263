#!/usr/bin/env bash
# Makes the real photographs that the checker's tests judge: each of Debian's
# mate-backgrounds nature photographs scaled and cropped to 1920x1080 NV12 by
# ffmpeg, clean and with a sensor's noise (sigma about 2 and 5.5 in luma, half
# that in chroma), in limited and in full range, and from some of them the
# scenes that the set lacks: a night, a letterbox, a rotation and the two
# views of a stereo pair.
#
# Usage: tests/make_photographs.sh OUTDIR [PHOTODIR]
# Writes OUTDIR/NAME_RANGE_NOISE.yuv (RANGE limited or full, NOISE clean, n2
# or n55, and limited jpeg) and OUTDIR/made/*.yuv, then OUTDIR/done. Exits 77 (a skip) when
# ffmpeg or the photographs are missing. As the tests do, it runs FFMPEG's
# ffmpeg (else the PATH's) on PHOTODIR or MATE_BACKGROUNDS' nature/ (else
# /usr/share/backgrounds/mate/nature/); either set empty is missing.
set -euo pipefail
out=${1:?usage: $0 OUTDIR [PHOTODIR]}
photos=${2:-${MATE_BACKGROUNDS-/usr/share/backgrounds/mate}/nature}
ffmpeg=${FFMPEG-ffmpeg}
command -v "$ffmpeg" >/dev/null || { echo "no ffmpeg" >&2; exit 77; }
compgen -G "$photos/*.jpg" >/dev/null || { echo "no photographs in $photos" >&2; exit 77; }
# done names the set it holds, so that a tree made before the set grew is
# made again.
set_made=with-jpeg
[[ -f $out/done && $(<"$out/done") == "$set_made" ]] && exit 0
mkdir -p "$out/made"

fit='scale=1920:1080:force_original_aspect_ratio=increase,crop=1920:1080'
# ffmpeg's noise filter at strength 4 and 10 gives a sigma of about 2 and 5.5.
declare -A noise=([clean]='' [n2]=',noise=c0s=4:c1s=2:c2s=2:allf=t:all_seed=7'
                  [n55]=',noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=7')
declare -A range=([limited]='' [full]=',scale=out_range=full')

make_one() { # SOURCE FILTER OUTPUT
  "$ffmpeg" -nostdin -v error -y -i "$1" -vf "$2" -frames:v 1 -pix_fmt nv12 -f rawvideo "$3"
}
jobs=()
for photo in "$photos"/*.jpg; do
  name=$(basename "$photo" .jpg)
  for r in limited full; do
    for n in clean n2 n55; do
      make_one "$photo" "$fit${range[$r]}${noise[$n]}" "$out/${name}_${r}_${n}.yuv" &
      jobs+=($!)
    done
  done
done
# Each compressed as a camera's MJPEG at ffmpeg's lowest quality, its 8x8
# blocks flat, and decoded: OUTDIR/NAME_limited_jpeg.yuv.
for photo in "$photos"/*.jpg; do
  name=$(basename "$photo" .jpg)
  { "$ffmpeg" -nostdin -v error -y -i "$photo" -vf "$fit,format=yuvj420p" -c:v mjpeg -q:v 31 \
      -frames:v 1 "$out/made/${name}.jpg" &&
    make_one "$out/made/${name}.jpg" null "$out/${name}_limited_jpeg.yuv"; } &
  jobs+=($!)
done
# Scenes the set lacks, from some of its photographs, with a sensor's noise.
n55=${noise[n55]}
# A night: luma darkened alone, as an image processor's brightness does,
# the sky darkest at the top, where whole rows are 0 under its blue.
make_one "$photos/Storm.jpg" \
  "$fit$n55,format=yuv420p,geq=lum='max(lum(X\\,Y)/3-12-70*max(0\\,1-Y/270)\\,0)':cb='cb(X\\,Y)':cr='cr(X\\,Y)'" \
  "$out/made/night_storm.yuv" &
jobs+=($!)
make_one "$photos/Aqua.jpg" "$fit$n55,format=nv12,lutyuv=y=val/8" "$out/made/night_aqua.yuv" &
jobs+=($!)
# A letterbox: a 2.39:1 picture between black bands, with noise of its own
# (its rows would otherwise be rows of GreenMeadow's frame, byte for byte).
make_one "$photos/GreenMeadow.jpg" \
  "scale=1920:804:force_original_aspect_ratio=increase,crop=1920:804,pad=1920:1080:0:138${n55/all_seed=7/all_seed=11}" \
  "$out/made/letterbox_meadow.yuv" &
jobs+=($!)
# A rotation: a camera mounted askew, black corners.
make_one "$photos/Wood.jpg" "$fit,rotate=0.2$n55" "$out/made/rotated_wood.yuv" &
jobs+=($!)
make_one "$photos/Garden.jpg" "$fit,rotate=-0.35$n55" "$out/made/rotated_garden.yuv" &
jobs+=($!)
# A stereo pair: the same scene seen 24 pixels apart, each view its own noise.
for view in left right; do
  x=$([[ $view == left ]] && echo 0 || echo 24)
  make_one "$photos/LadyBird.jpg" \
    "scale=1944:1094:force_original_aspect_ratio=increase,crop=1920:1080:$x:0,noise=c0s=10:c1s=5:c2s=5:allf=t:all_seed=$((x + 1))" \
    "$out/made/stereo_ladybird_$view.yuv" &
  jobs+=($!)
done
status=0
for job in "${jobs[@]}"; do wait "$job" || status=1; done
((status == 0)) || { echo "ffmpeg failed to make a photograph" >&2; exit 1; }
echo "$set_made" >"$out/done"

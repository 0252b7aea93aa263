#!/usr/bin/env bash
# Installs the Debian package on the emulated board as its users would, with
# dpkg against a status that records the board's own libc6, and checks it:
#   - with a libc6 older than the package's Depends, dpkg -i refuses it;
#   - with the board's libc6, dpkg -i installs it, dual_mipi_min runs from the
#     PATH in a fresh directory against the board's /usr/lib/libspcdev.so and
#     gives the seven lines, status 0 and both frames, byte for byte those in
#     REFERENCE_DIR; dual_mipi_min_check from the PATH then passes both and
#     with --png writes a picture of each; a short dual_mipi_min_soak from
#     the PATH, with the stand-in's open of cam1 failing in its second run,
#     reports that run alone and preloads the tracer from
#     /usr/lib/dual_mipi_min;
#   - the boot service is installed disabled; systemctl enables it, its
#     command (ExecStart=) runs as at a boot, twice, one boot in the summary,
#     and --summary tells the same; systemctl disables it;
#   - dpkg -r dual-mipi-min leaves none of its files behind but the boot
#     soak's /var/lib/dual-mipi-min, which dpkg --purge removes.
# Usage: tools/board/board_package_check.sh ROOT PACKAGE.deb REFERENCE_DIR
set -euo pipefail
if (($# != 3)); then
  echo "usage: $0 ROOT PACKAGE.deb REFERENCE_DIR" >&2
  exit 2
fi
root=$1
package=$2
reference=$3
tools=$(dirname "$0")
fail() {
  echo "board_package_check: $*" >&2
  exit 1
}
board() { "$tools/board_shell.sh" "$root" "$@"; }
[[ -e $root/usr/lib/libspcdev.so ]] || fail "$root has no /usr/lib/libspcdev.so"
frames=(cam0_1920x1080_nv12.yuv cam1_1920x1080_nv12.yuv)
for frame in "${frames[@]}"; do
  [[ -s $reference/$frame ]] || fail "no reference frame $reference/$frame"
done

# The userland was unpacked, not installed, so dpkg knows none of its
# packages: its status gets the ones that the package depends on, libc6 and
# libpng16-16 (for the checker's pictures), and base-files, which owns the base system's directories that the package's
# files go into. Without that owner, dpkg -r would try to remove /usr/bin
# and the like as the package's own, and warn that they are not empty.
libc6_version=$(zcat "$root/usr/share/doc/libc6/changelog.Debian.gz" | sed -n '1s/^glibc (\([^)]*\)).*/\1/p')
[[ -n $libc6_version ]] || fail "cannot tell the version of $root's libc6"
base_files_version=$(zcat "$root/usr/share/doc/base-files/changelog.gz" | sed -n '1s/^base-files (\([^)]*\)).*/\1/p')
[[ -n $base_files_version ]] || fail "cannot tell the version of $root's base-files"
libpng_version=$(zcat "$root/usr/share/doc/libpng16-16/changelog.Debian.gz" | sed -n '1s/^libpng1.6 (\([^)]*\)).*/\1/p')
[[ -n $libpng_version ]] || fail "cannot tell the version of $root's libpng16-16"
status_with_libc6() {
  cat >"$root/var/lib/dpkg/status" <<STATUS
Package: base-files
Essential: yes
Status: install ok installed
Priority: required
Section: admin
Maintainer: Santiago Vila <sanvila@debian.org>
Architecture: arm64
Version: $base_files_version
Description: Debian base system miscellaneous files

Package: libc6
Status: install ok installed
Priority: optional
Section: libs
Maintainer: GNU Libc Maintainers <debian-glibc@lists.debian.org>
Architecture: arm64
Multi-Arch: same
Source: glibc
Version: $1
Description: GNU C Library: Shared libraries

Package: libpng16-16
Status: install ok installed
Priority: optional
Section: libs
Maintainer: Maintainers of libpng1.6 packages <libpng1.6@packages.debian.org>
Architecture: arm64
Multi-Arch: same
Source: libpng1.6
Version: $libpng_version
Description: PNG library - runtime (version 1.6)

STATUS
  # With a file of its own too, else dpkg counts it replaced by the package.
  printf '%s\n' /etc /etc/debian_version "${base_directories[@]}" \
    >"$root/var/lib/dpkg/info/base-files.list"
}
# Their files are the userland's, not dpkg's to track.
: >"$root/var/lib/dpkg/info/libc6:arm64.list"
: >"$root/var/lib/dpkg/info/libpng16-16:arm64.list"
cp "$package" "$root/tmp/package.deb"
mapfile -t package_files < <(dpkg-deb --contents "$package" | awk '$NF !~ /\/$/ { sub(/^\./, "", $NF); print $NF }')
# The package's directories that the userland has already, base-files' own.
mapfile -t base_directories < <(dpkg-deb --contents "$package" |
  awk '$NF ~ /\/$/ { sub(/^\./, "", $NF); sub(/\/$/, "", $NF); if ($NF != "") print $NF }' |
  while read -r directory; do [[ ! -d $root$directory ]] || echo "$directory"; done)
# dpkg's output may hold no warning: each is a finding.
no_warning() { # WHAT OUTPUT
  if grep -qi "warning" <<<"$2"; then
    fail "$1 warned:
$2"
  fi
  printf '%s\n' "$2"
}

echo "board_package_check: with libc6 2.16, older than the package asks for"
status_with_libc6 2.16-1
if output=$(board dpkg -i /tmp/package.deb 2>&1); then
  fail "dpkg -i took the package with libc6 2.16:
$output"
fi
grep -q "dependency problems" <<<"$output" || fail "dpkg -i failed otherwise than on its dependency:
$output"
grep -q "libc6" <<<"$output" || fail "dpkg's dependency error does not name libc6:
$output"
board dpkg --purge --force-depends dual-mipi-min >/dev/null 2>&1 || true

echo "board_package_check: with the board's libc6 $libc6_version"
status_with_libc6 "$libc6_version"
output=$(board dpkg -i /tmp/package.deb 2>&1) || fail "dpkg -i failed with libc6 $libc6_version:
$output"
no_warning "dpkg -i" "$output"
board dpkg -s dual-mipi-min | grep -q "^Status: install ok installed$" || fail "dpkg does not record the package as installed"
rm -rf "$root/root/frames"
set +e
output=$(board /bin/bash -c 'mkdir /root/frames && cd /root/frames && command -v dual_mipi_min >&2 && dual_mipi_min')
status=$?
set -e
expected="sp_open_camera_v2 cam0(host0) ret=0
sp_open_camera_v2 cam1(host1) ret=0
sp_vio_get_frame cam0 ret=0
sp_vio_get_frame cam1 ret=0
saved cam0_1920x1080_nv12.yuv
saved cam1_1920x1080_nv12.yuv
done"
[[ $status == 0 && $output == "$expected" ]] || fail "the installed program gave status $status:
$output"
for frame in "${frames[@]}"; do
  cmp "$root/root/frames/$frame" "$reference/$frame" || fail "$frame is not the stand-in's frame"
done
set +e
output=$(board /bin/bash -c 'cd /root/frames && dual_mipi_min_check')
status=$?
set -e
printf '%s\n' "$output"
[[ $status == 0 && $(grep -c ': pass; 3110400 bytes; ' <<<"$output") == 2 ]] ||
  fail "the installed checker gave status $status:
$output"
# With the package's libpng: a picture of each frame.
board /bin/bash -c 'cd /root/frames && dual_mipi_min_check --png >/dev/null' ||
  fail "the installed checker could not write the frames' pictures"
for frame in "${frames[@]}"; do
  [[ $(head -c 4 "$root/root/frames/${frame%.yuv}.png" | od -An -c | tr -d ' ') == '211PNG' ]] ||
    fail "the installed checker left no PNG picture of $frame"
done

echo "board_package_check: a short soak, cam1's open failing in run 2"
rm -rf "$root/root/soaks"
set +e
output=$(board /bin/bash -c 'mkdir /root/soaks && cd /root/soaks &&
  SPCDEV_SIM_RUN_COUNTER=/root/soaks/counter SPCDEV_SIM_ONLY_EVERY=2 \
  SPCDEV_SIM_OPEN_RESULT_HOST1=-16 dual_mipi_min_soak --runs 3 short')
status=$?
set -e
printf '%s\n' "$output"
[[ $status == 1 && $output == *"2 of 3 runs passed, 1 failed"* &&
  $output == *"  status 254, sp_open_camera_v2 cam1 ret=-16: 1 run (2)"* ]] ||
  fail "the installed soak gave status $status:
$output"
[[ -s $root/root/soaks/short/run-002/trace.log ]] ||
  fail "the installed soak left no trace of its failing run: no tracer from /usr/lib/dual_mipi_min"
[[ ! -e $root/root/soaks/short/run-001 ]] || fail "the installed soak kept a passing run"
rm -rf "$root/root/soaks"

echo "board_package_check: the boot service, off until enabled, enabled, run as at two boots, disabled"
unit=dual-mipi-min-boot-soak.service
state=/var/lib/dual-mipi-min
wants=$root/etc/systemd/system/multi-user.target.wants/$unit
[[ -f $root/usr/lib/systemd/system/$unit ]] || fail "the package installed no $unit"
[[ ! -e $wants && ! -L $wants ]] || fail "dpkg -i enabled $unit"
[[ $(board systemctl is-enabled "$unit" 2>&1) == disabled ]] || fail "$unit is not disabled once installed"
output=$(board systemctl enable "$unit" 2>&1) || fail "systemctl enable $unit failed:
$output"
[[ -L $wants && $(board systemctl is-enabled "$unit" 2>&1) == enabled ]] ||
  fail "systemctl enable left $unit disabled:
$output"
# Its command as systemd starts it at each boot, in the state directory that
# StateDirectory= makes; a second start in one boot, as by hand, goes under
# the same boot.
exec_start=$(sed -n 's/^ExecStart=//p' "$root/usr/lib/systemd/system/$unit")
[[ $exec_start == "/usr/bin/dual_mipi_min_soak --boot "*" $state/boot-soak" ]] ||
  fail "$unit runs $exec_start"
rm -rf "${root:?}$state"
for start in 1 2; do
  set +e
  output=$(board /bin/bash -c "mkdir -p $state && $exec_start")
  status=$?
  set -e
  printf '%s\n' "$output"
  runs=""
  ((start == 1)) || runs=" ($start runs)"
  [[ $status == 0 && $output == "1 of 1 boot passed, 0 failed$runs, in $state/boot-soak"* &&
    $output == *"From boot to a passing capture: "* ]] || fail "$unit's command gave status $status:
$output"
done
summary=$(board dual_mipi_min_soak --summary "$state/boot-soak") || fail "--summary failed:
$summary"
[[ $summary == "$output" ]] || fail "--summary tells otherwise than the last start:
$summary"
output=$(board systemctl disable "$unit" 2>&1) || fail "systemctl disable $unit failed:
$output"
[[ ! -e $wants && ! -L $wants ]] || fail "systemctl disable left $wants"

echo "board_package_check: dpkg -r dual-mipi-min, then --purge"
output=$(board dpkg -r dual-mipi-min 2>&1) || fail "dpkg -r failed:
$output"
no_warning "dpkg -r" "$output"
for file in "${package_files[@]}"; do
  [[ ! -e $root$file ]] || fail "dpkg -r left $file behind"
done
[[ -s $root$state/boot-soak/soak.jsonl ]] || fail "dpkg -r took the boot soak's $state with it"
output=$(board dpkg --purge dual-mipi-min 2>&1) || fail "dpkg --purge failed:
$output"
no_warning "dpkg --purge" "$output"
[[ ! -e $root$state ]] || fail "dpkg --purge left $state behind"
rm -rf "$root/root/frames" "$root/tmp/package.deb"
echo "board_package_check: installed, ran and removed ${package##*/} on the emulated board"

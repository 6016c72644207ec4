#!/usr/bin/env bash
# The package's own autopkgtest (debian/tests) as Debian's CI runs it: autopkgtest with the
# source package and the binaries of the upload, in a clean Debian root (the chroot runner),
# which gets the test's Depends from Debian's archive.
#
#   autopkgtest.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool autopkgtest autopkgtest
[ "$missing" -eq 0 ] || exit 1
need_package "$changes" "$dsc" "$deb"
apt_cache=autopkgtest
source "$(dirname "${BASH_SOURCE[0]}")/root.sh"

started=$SECONDS
in_clean_root '
    changes=$1 output=$2
    in_root apt-get update -qq
    # The test makes its own X screen; the host'"'"'s is not passed in.
    env -u DISPLAY autopkgtest --output-dir="$output" "$changes" -- chroot "$root" >/dev/null 2>&1
' "$changes" "$work/output" || {
    "${sudo[@]}" cat "$work/output/log" 2>/dev/null | tail -n 60 >&2
    fail "the autopkgtest failed"
}
cleanups+=('"${sudo[@]}" rm -rf "$work/output"')
"${sudo[@]}" cat "$work/output/summary" "$work/output/first-frame-stdout" 2>/dev/null
echo "autopkgtest with the chroot runner on Debian $release: $((SECONDS - started)) s"
finish "the autopkgtest of $(basename "$changes")"

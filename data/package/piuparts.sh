#!/usr/bin/env bash
# piuparts on a clean root of this machine's Debian release (a copy of the bare root of
# scripts/debian-root.sh, which piuparts makes itself and removes): the package installed with
# everything it depends on from Debian's archive, removed and purged, with no file left behind
# and none of the system's changed. On another release's pass (./scripts/test --debian 13, or
# unstable) the same runs on that release.
#
#   piuparts.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool piuparts piuparts
need_tool debootstrap debootstrap
[ "$missing" -eq 0 ] || exit 1
need_package "$deb"

source "$(dirname "${BASH_SOURCE[0]}")/root.sh"
# The suite of the root's sources (sid on unstable, whose /etc/os-release names testing's code).
read -r _ codename <<<"$(debian_release_named "$release")"
# piuparts's root, made by root: removed by root.
mkdir -p "$work/piuparts"
cleanups+=('"${sudo[@]}" rm -rf --one-file-system "$work/piuparts"')
started=$SECONDS
if ! "${sudo[@]}" piuparts --existing-chroot="$bare" --keep-sources-list --distribution="$codename" \
        --tmpdir="$work/piuparts" --no-upgrade-test --log-file="$work/piuparts.log" "$deb" >/dev/null 2>&1; then
    grep -E 'ERROR|FAIL|^  ' "$work/piuparts.log" | tail -n 60 >&2
    fail "piuparts on Debian $release ($codename) failed; its log ends as above"
fi
grep -E 'PASS|INFO: (Installation|Removal|Purge)' "$work/piuparts.log" | tail -n 5
echo "piuparts on Debian $release ($codename): $((SECONDS - started)) s"
finish "piuparts (install, remove, purge) of $(basename "$deb") on Debian $release"

#!/usr/bin/env bash
# The package installed with dpkg into a throwaway root with a dpkg database of its own: its
# files as installed match its checksums, the installed desktop entry, icons and metainfo are
# what a desktop needs (check_install.sh), the installed program shows its first frame on
# $DISPLAY and ends with status 0 when closed as a window manager closes it
# (debian/tests/first-frame, on this machine's libraries), and after a purge nothing of the
# package is left. The machine's own dpkg database and file system are never touched.
#
#   install.sh SOURCE_DIR VERSION ARCH APP_ID "ICON_SIZES"
set -uo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH APP_ID ICON_SIZES" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3 app_id=$4 icon_sizes=$5
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# dpkg sets owners as it unpacks; without root it needs fakeroot to pretend.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    need_tool fakeroot fakeroot
    as_root=(fakeroot)
fi
need_tool /usr/bin/python3 python3
[ "$missing" -eq 0 ] || exit 1
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "FAIL: python3-xlib is not installed" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: no X display to start the installed program on (./scripts/test starts one)" >&2
    exit 1
fi
need_package "$deb"

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
dpkg_root() {
    "${as_root[@]}" dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"
}
# Its dependencies are not in that root: the program runs on the machine's libraries (the
# packages that ./scripts/test installs), and piuparts installs them with the package.
if ! log=$(dpkg_root --force-depends --install "$deb" 2>&1); then
    echo "$log" >&2
    echo "FAIL: dpkg could not install the package into $root" >&2
    exit 1
fi
status=$(dpkg-query --admindir="$admin" --showformat='${db:Status-Status}' --show "$name" 2>&1)
[ "$status" = installed ] || fail "after the install dpkg says the package is '$status'"
if ! log=$(dpkg_root --verify "$name" 2>&1) || [ -n "$log" ]; then
    echo "$log" >&2
    fail "the installed files differ from the package's checksums"
fi

bash "$source_dir/data/check_install.sh" --installed "$root/usr" "$app_id" "$version" \
    "$icon_sizes" bin share || fail "the installed desktop program is incomplete"

"$source_dir/debian/tests/first-frame" "$root/usr/bin/$name" \
    || fail "the installed program showed no first frame, or did not end with status 0"

if ! log=$(dpkg_root --purge "$name" 2>&1); then
    echo "$log" >&2
    fail "dpkg could not purge the package from $root"
fi
status=$(dpkg-query --admindir="$admin" --showformat='${db:Status-Status}' --show "$name" 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] \
    || fail "after the purge dpkg says the package is '$status'"
# Only the dpkg database itself may remain, and nothing in it of the package.
left=$(cd "$root" && find . -mindepth 1 \
           \( -not \( -path ./var -o -path ./var/lib -o -path ./var/lib/dpkg -o -path './var/lib/dpkg/*' \) \
              -o \( -path './var/lib/dpkg/info/*' -not -path ./var/lib/dpkg/info/format \) \) -print | sort)
if [ -n "$left" ]; then
    echo "$left" >&2
    fail "the purge left files behind"
fi
finish "$(basename "$deb") installed, started and purged"

#!/usr/bin/env bash
# The package of another architecture (arm64) as a user of that architecture gets it: added
# to a clean Debian root that has the architecture, installed there with apt together with what
# it depends on (so its Depends are enough to run it), and the installed program started under
# qemu-user from that root on $DISPLAY: its window, its first frame, status 0 once closed as a
# window manager closes it (debian/tests/first-frame).
#
#   start.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "FAIL: python3-xlib is not installed" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: no X display to start the installed program on (./scripts/test starts one)" >&2
    exit 1
fi
need_package "$deb"
source "$(dirname "${BASH_SOURCE[0]}")/root.sh"

case $arch in
    arm64) emulator=qemu-aarch64 ;;
    *) emulator=qemu-$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU) ;;
esac
started=$SECONDS
# The program takes long to start and draw under emulation.
in_clean_root '
    arch=$1 deb=$2 emulator=$3 first_frame=$4
    in_root dpkg --add-architecture "$arch"
    in_root apt-get update -qq
    cp "$deb" "$root/var/tmp/"
    in_root apt-get install -y -qq --no-install-recommends qemu-user \
        "/var/tmp/$(basename "$deb")" >"$root/var/tmp/apt.log" 2>&1 || {
        cat "$root/var/tmp/apt.log" >&2
        echo "FAIL: apt cannot install $(basename "$deb") on Debian with $arch added" >&2
        exit 1
    }
    exec "$first_frame" --wait 300 chroot "$root" env -i PATH=/usr/bin:/bin \
        LANG=C.UTF-8 HOME=/root DISPLAY="$DISPLAY" "/usr/bin/$emulator" /usr/bin/orbitview
' "$arch" "$deb" "$emulator" "$source_dir/debian/tests/first-frame" \
    || fail "the $arch package, installed with apt, did not start and close under $emulator"
echo "Installed and started under $emulator in $((SECONDS - started)) s"
finish "$(basename "$deb") installed and started under $emulator"

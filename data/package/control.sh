#!/usr/bin/env bash
# The binary package's control fields as a user's apt meets them: name, version, architecture,
# section; a maintainer, an extended description; Depends that holds what the program cannot
# run without (every library the binary links, by the package that ships it, the C library
# with a version computed from the binary) and no more: the fonts and Qt's Wayland plugin,
# without which the window still works, are Recommends; Mesa's EGL comes with libegl1.
#
#   control.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool readelf binutils
[ "$missing" -eq 0 ] || exit 1
need_package "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=$name" "Version=$version" "Architecture=$arch" \
                "Section=graphics" "Priority=optional"; do
    key=${expected%%=*} want=${expected#*=}
    got=$(field "$key")
    [ "$got" = "$want" ] || fail "control field $key is '$got', not '$want'"
done
maintainer=$(field Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] \
    || fail "Maintainer '$maintainer' is not 'Name <address>'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "the description has no extended part"

# Every package name of a relation field, alternatives included, without versions.
names() { tr ',|' '\n\n' <<<"$1" | sed 's/([^)]*)//' | awk 'NF {print $1}' | sort -u; }
depends=$(field Depends)
recommends=$(field Recommends)
depends_names=$(names "$depends")
recommends_names=$(names "$recommends")
has() { grep -qxF "$2" <<<"$1"; }

# What the window works without, and what comes with what it needs, are not in Depends.
for package in fonts-wine fonts-comic-neue fonts-cantarell qt6-wayland; do
    has "$recommends_names" "$package" || fail "Recommends lacks $package: '$recommends'"
    has "$depends_names" "$package" && fail "Depends has $package, which the window works without"
done
for package in libegl-mesa0 libgl1-mesa-dri; do
    has "$depends_names" "$package" && fail "Depends names $package, which comes with libegl1 and libgl1"
done
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9] ]] \
    || fail "Depends has no versioned libc6, so it is not computed from the binary: $depends"

# Every library that the packaged binary links comes from a package in Depends: its owner on
# this machine (natively; for another architecture the start under qemu installs the package
# with apt, which shows the same).
if [ "$arch" = "$native" ]; then
    dpkg-deb --extract "$deb" "$work/contents"
    sonames=$(readelf --dynamic "$work/contents/usr/bin/$name" 2>/dev/null |
              sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$sonames" ] || fail "readelf finds no libraries that usr/bin/$name needs"
    patterns=()
    for soname in $sonames; do patterns+=("*/$multiarch/$soname"); done
    owned=$(dpkg --search "${patterns[@]}" 2>/dev/null)
    for soname in $sonames; do
        owners=$(awk -v s="/$soname" 'substr($0, length($0) - length(s) + 1) == s' <<<"$owned" |
                 cut -d: -f1 | sort -u)
        if [ -z "$owners" ]; then
            fail "no installed package holds $soname, which the binary needs"
            continue
        fi
        found=0
        for owner in $owners; do has "$depends_names" "$owner" && found=1; done
        [ "$found" = 1 ] || fail "the binary needs $soname from $(echo $owners), which Depends lacks"
    done
    # A binary built against Qt's Wayland client's private classes (from Qt 6.8 on) runs only
    # with that very version of it: where the library names its private ABI, Depends holds it.
    abi=$(dpkg-query -W -f='${Provides}' "libqt6waylandclient6:$arch" 2>/dev/null |
          grep -o 'qt6-waylandclient-private-abi ([^)]*)' || true)
    if [ -n "$abi" ] && grep -qx 'libQt6WaylandClient.so.6' <<<"$sonames"; then
        [[ ", $depends," == *", $abi,"* ]] || fail "Depends lacks $abi: $depends"
    fi
fi

echo "Depends: $depends"
echo "Recommends: $recommends"
finish "the control fields of $(basename "$deb")"

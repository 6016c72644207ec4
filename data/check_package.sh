#!/usr/bin/env bash
# Builds the Debian package from the finished build and checks it as a Debian user meets it:
#   1. its control fields, Depends among them (every library the binary links, plus the GL
#      driver and the fonts that no library names);
#   2. its file list, owners and modes, the changelog's version and the copyright's licence;
#   3. lintian: no error and no warning;
#   4. that every dependency can be met here (each name known, with a version that fits);
#   5. an install with dpkg into a throwaway root with a dpkg database of its own, the
#      installed desktop entry, icons and metainfo checked by check_install.sh, and the
#      installed program started on $DISPLAY until its view shows the first frame;
#   6. a purge there, after which nothing of the package is left.
# The machine's own dpkg database and file system are never touched. On success the package
# is left in BUILD_DIR/package/.
#
#   check_package.sh CPACK BUILD_DIR CONFIG VERSION SOURCE_DIR APP_ID "ICON_SIZES"
set -uo pipefail

if [ $# -ne 7 ]; then
    echo "usage: $0 CPACK BUILD_DIR CONFIG VERSION SOURCE_DIR APP_ID ICON_SIZES" >&2
    exit 2
fi
cpack=$1 build_dir=$2 config=$3 version=$4 source_dir=$5 app_id=$6 icon_sizes=$7
name=orbitview

source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
need_tool lintian lintian
need_tool readelf binutils
need_tool xwininfo x11-utils
need_tool xprop x11-utils
need_tool import imagemagick
need_tool convert imagemagick
# dpkg sets owners as it unpacks; without root it needs fakeroot to pretend.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    need_tool fakeroot fakeroot
    as_root=(fakeroot)
fi
[ "$missing" -eq 0 ] || exit 1
if [ -z "${DISPLAY:-}" ]; then
    echo "FAIL: no X display to start the installed program on (./scripts/test starts one)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orbitview-package.XXXXXX") || exit 1
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)

# --- The package --------------------------------------------------------------------------
cpack_args=(-G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/out")
[ -n "$config" ] && cpack_args+=(-C "$config")
if ! log=$("$cpack" "${cpack_args[@]}" 2>&1); then
    echo "$log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
deb=$work/out/${name}_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    ls -l "$work/out" >&2
    echo "FAIL: cpack made no ${name}_${version}_${arch}.deb" >&2
    exit 1
fi

# --- Control fields -----------------------------------------------------------------------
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
installed_size=$(field Installed-Size)
[[ $installed_size =~ ^[1-9][0-9]*$ ]] || fail "Installed-Size is '$installed_size'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 2 ] \
    || fail "the description has no extended part: '$description'"

depends=$(field Depends)
# Every package name in Depends, alternatives included, without versions.
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/([^)]*)//' | awk 'NF {print $1}' | sort -u)
depends_on() { grep -qxF "$1" <<<"$depends_names"; }
for package in libgl1-mesa-dri libegl-mesa0 qt6-wayland fonts-wine fonts-comic-neue fonts-cantarell; do
    depends_on "$package" || fail "Depends lacks $package: $depends"
done
# Every library the packaged binary needs must come from a package it depends on: the
# owner of that library on this machine, as dpkg-shlibdeps finds it.
dpkg-deb --extract "$deb" "$work/contents"
binary=$work/contents/usr/bin/$name
sonames=$(readelf --dynamic "$binary" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$sonames" ] || fail "readelf finds no libraries that usr/bin/$name needs"
# "package[:arch]: path" for each of them, from one search of the dpkg database.
patterns=()
for soname in $sonames; do patterns+=("*/$multiarch/$soname"); done
owned=$(dpkg --search "${patterns[@]}" 2>/dev/null)
for soname in $sonames; do
    owners=$(awk -v s="/$soname" 'substr($0, length($0) - length(s) + 1) == s' <<<"$owned" |
             cut -d: -f1 | sort -u)
    if [ -z "$owners" ]; then
        fail "no installed package here holds $soname, which the binary needs"
        continue
    fi
    found=0
    for owner in $owners; do depends_on "$owner" && found=1; done
    [ "$found" = 1 ] || fail "the binary needs $soname from $(echo $owners), Depends has none of it"
done
[[ $depends =~ (^|, )libc6\ \(\>=\ [0-9] ]] \
    || fail "Depends has no versioned libc6, so it is not computed from the binary: $depends"

# --- Files --------------------------------------------------------------------------------
expected_files=(
    ./usr/bin/$name
    ./usr/share/applications/$app_id.desktop
    ./usr/share/doc/$name/changelog.gz
    ./usr/share/doc/$name/copyright
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg
    ./usr/share/man/man1/$name.1.gz
    ./usr/share/metainfo/$app_id.metainfo.xml
)
for size in $icon_sizes; do
    expected_files+=(./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png)
done
listing=$(dpkg-deb --contents "$deb")
# Mode, owner and path of each entry; directories end in "/".
entries=$(awk '{print $1, $2, $6}' <<<"$listing")
files_in_package=$(awk '$3 !~ /\/$/ {print $3}' <<<"$entries" | sort)
if ! diff_out=$(diff <(printf '%s\n' "${expected_files[@]}" | sort) - <<<"$files_in_package"); then
    echo "$diff_out" >&2
    fail "the package's files are not the expected ones (< missing, > unexpected)"
fi
while read -r mode owner path; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner, not root/root"
    case $path in
        */) want=drwxr-xr-x ;;
        ./usr/bin/*) want=-rwxr-xr-x ;;
        *) want=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done <<<"$entries"

doc=$work/contents/usr/share/doc/$name
if gzip -dc "$doc/changelog.gz" >"$work/changelog" 2>/dev/null; then
    changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)
    # Whoever raises the project's version adds its entry to data/changelog too.
    [ "$changelog_version" = "$version" ] \
        || fail "the changelog's latest entry is '$changelog_version', the package is $version"
else
    fail "changelog.gz is not gzip data"
fi
# The copyright file carries LICENSE's holder and its whole text (in the file's own
# indentation, an empty line written as " .").
if [ -f "$doc/copyright" ]; then
    holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
    grep -qxF "Copyright: $holder" "$doc/copyright" \
        || fail "the copyright file does not name '$holder'"
    license_text=$(sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 |
                   sed 's/^ \.$//; s/^ //')
    licence_in_tree=$(sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '/./,$!d')
    [ "$license_text" = "$licence_in_tree" ] \
        || fail "the copyright file's Expat text is not the text of LICENSE"
fi

# --- lintian ------------------------------------------------------------------------------
# Errors and warnings fail. Informational tags are printed for the record only: at present
# hardening-no-bindnow and hardening-no-fortify-functions (the project builds with CMake's
# flags, not with dpkg-buildflags' hardening set) and binary-has-unneeded-section .comment
# (CPack strips with plain strip).
if ! report=$(lintian --fail-on none --display-info "$deb" 2>"$work/lintian.err"); then
    cat "$work/lintian.err" >&2
    fail "lintian did not run"
fi
[ -n "$report" ] && echo "lintian: $report" | sed '2,$s/^/lintian: /'
if grep -qE '^[EW]: ' <<<"$report"; then
    fail "lintian reports errors or warnings"
fi

# --- Every dependency can be met here -----------------------------------------------------
# Each clause of Depends has an alternative with a version in this machine's package lists
# (or installed) that meets the clause's version: the names exist in this release and the
# versions dpkg-shlibdeps asked for are there. Asked of each package alone, so that another
# package half installed on the machine does not count against this one.
# "package version" for each name in Depends, from one look into apt's cache.
candidates=$(apt-cache policy $depends_names 2>/dev/null |
             awk '/^[^ ]/ {sub(/:$/, ""); package = $0} $1 == "Candidate:" {print package, $2}')
while read -r clause; do
    met=0
    while read -r alternative; do
        package=$(awk '{print $1}' <<<"$alternative")
        relation=$(sed -n 's/.*(\([<>=]*\) *\([^)]*\)).*/\1/p' <<<"$alternative")
        wanted=$(sed -n 's/.*(\([<>=]*\) *\([^)]*\)).*/\2/p' <<<"$alternative")
        candidate=$(awk -v p="$package" '$1 == p {print $2}' <<<"$candidates")
        [ -n "$candidate" ] && [ "$candidate" != "(none)" ] || continue
        if [ -z "$relation" ] || dpkg --compare-versions "$candidate" "$relation" "$wanted"; then
            met=1
            break
        fi
    done < <(tr '|' '\n' <<<"$clause")
    [ "$met" = 1 ] || fail "no version of '$clause' from Depends can be installed here"
done < <(sed 's/, */\n/g' <<<"$depends")

# --- Install into a throwaway root --------------------------------------------------------
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
# Its dependencies are not in that root: they are checked above against the machine.
dpkg_root() {
    "${as_root[@]}" dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"
}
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

if ! bash "$source_dir/data/check_install.sh" --installed "$root/usr" "$app_id" "$version" \
        "$icon_sizes" bin share; then
    fail "the installed desktop program is incomplete"
fi

# --- The installed program shows its first frame ------------------------------------------
"$root/usr/bin/$name" >"$work/program.log" 2>&1 &
program_pid=$!

# The program's mapped top-level window: there is no window manager, so its windows are
# children of the root, and Qt marks them with _NET_WM_PID.
window=
for _ in $(seq 100); do
    for candidate in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
        xprop -id "$candidate" _NET_WM_PID 2>/dev/null | grep -q "= $program_pid\$" || continue
        xwininfo -id "$candidate" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        window=$candidate
        break
    done
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done

# The view is the window's one native child, where GL draws: the largest child window.
view=
if [ -n "$window" ]; then
    view=$(xwininfo -id "$window" -children 2>/dev/null |
           sed -n 's/^ *\(0x[0-9a-f]*\) .* \([0-9]*\)x\([0-9]*\)+-\{0,1\}[0-9]*+-\{0,1\}[0-9]*  .*/\1 \2 \3/p' |
           awk '{print $2 * $3, $1}' | sort -rn | awk 'NR == 1 {print $2}')
fi

# The first frame: the clear colour (black) over most of the view and the lit scene in some
# of it. A view that was never drawn holds whatever the X server had there, all black or the
# background pattern of the root (half black, half white).
drawn=0 lit=
if [ -n "$view" ]; then
    for _ in $(seq 50); do
        if import -window "$view" "$work/view.png" 2>/dev/null; then
            lit=$(convert "$work/view.png" -fill white +opaque black -colorspace gray \
                      -format '%[fx:mean]' info: 2>/dev/null)
            if awk -v f="${lit:-0}" 'BEGIN { exit !(f > 0.001 && f < 0.4) }'; then
                drawn=1
                break
            fi
        fi
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.2
    done
fi
if [ -z "$window" ]; then
    fail "the installed program showed no window"
elif [ -z "$view" ]; then
    fail "the installed program's window has no view"
elif [ "$drawn" != 1 ]; then
    fail "the installed program's view shows no frame (lit part ${lit:-unknown} of the view)"
fi
if ! kill -0 "$program_pid" 2>/dev/null; then
    fail "the installed program ended by itself"
fi
[ "$failures" -gt 0 ] && cat "$work/program.log" >&2
kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=

# --- Purge --------------------------------------------------------------------------------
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
              -o \( -path './var/lib/dpkg/info/*' -not -path ./var/lib/dpkg/info/format \) \) -print)
if [ -n "$left" ]; then
    echo "$left" >&2
    fail "the purge left files behind"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) with the Debian package" >&2
    exit 1
fi
mkdir -p "$build_dir/package"
rm -f "$build_dir/package/${name}_"*.deb
cp "$deb" "$build_dir/package/"
echo "Package $build_dir/package/$(basename "$deb"): $(stat -c %s "$deb") bytes," \
     "Installed-Size $installed_size KiB"
echo "Depends: $depends"
echo "Built, installed into a throwaway root, started and purged cleanly"

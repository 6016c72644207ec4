#!/usr/bin/env bash
# Builds the Debian package with ./scripts/package (in build-package/ARCH/, without the tests)
# and checks it as a Debian user and a Debian maintainer meet it:
#   1. its control fields, Depends among them (every library the binary links, plus the GL
#      driver and the fonts that no library names);
#   2. its file list, owners, modes and time stamps (the last commit's), the changelog's
#      version and the copyright's licences;
#   3. the binary: built with every hardening feature (hardening-check), stripped, no build
#      path in it; the -dbgsym package with its debug information under its build-id;
#   4. lintian --pedantic on both packages: no tag at all, but for an override with its reason;
#   5. that every dependency can be met (each name known to apt for ARCH, with a version that
#      fits);
#   6. an install with dpkg into a throwaway root with a dpkg database of its own, the
#      installed desktop entry, icons and metainfo checked by check_install.sh, and the
#      installed program started on $DISPLAY until its view shows the first frame; for arm64
#      the root also holds the arm64 packages that apt resolves for Depends, and the program
#      runs under qemu-aarch64 with that root as its file system;
#   7. a purge there, after which nothing of the package is left.
# The machine's own dpkg database and file system are never touched.
#
#   check_package.sh SOURCE_DIR VERSION APP_ID "ICON_SIZES" ARCH
set -uo pipefail

if [ $# -ne 5 ]; then
    echo "usage: $0 SOURCE_DIR VERSION APP_ID ICON_SIZES ARCH" >&2
    exit 2
fi
source_dir=$1 version=$2 app_id=$3 icon_sizes=$4 arch=$5
name=orbitview
if [ "$arch" != "$(dpkg --print-architecture)" ] && [ -z "${ORBITVIEW_TEST_ARM64:-}" ]; then
    echo "Skipped: the $arch package is tested where ORBITVIEW_TEST_ARM64 is set (./scripts/test --arm64)"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

need_tool dpkg-deb dpkg
need_tool dpkg-shlibdeps dpkg-dev
need_tool lintian lintian
need_tool readelf binutils
need_tool hardening-check devscripts
need_tool gdb gdb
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

native=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
emulator=()
if [ "$arch" != "$native" ]; then
    # The cross packages: the arm64 sysroot's apt state and the libraries' package folders
    # of scripts/package-arm64.sh.
    arm64_out=${ARM64_BUILD_DIR:-$source_dir/build-arm64}
    apt_state=$arm64_out/apt
fi

# --- The package --------------------------------------------------------------------------
package_args=()
[ "$arch" != "$native" ] && package_args+=(--$arch)
out=${PACKAGE_DIR:-$source_dir/build-package}
if ! log=$("$source_dir/scripts/package" "${package_args[@]}" 2>&1); then
    echo "$log" | tail -n 40 >&2
    echo "FAIL: ./scripts/package ${package_args[*]} could not build the package" >&2
    exit 1
fi
deb=$out/${name}_${version}_${arch}.deb
dbgsym=$out/${name}-dbgsym_${version}_${arch}.deb
for file in "$deb" "$dbgsym"; do
    if [ ! -f "$file" ]; then
        ls -l "$out" >&2
        echo "FAIL: ./scripts/package made no $(basename "$file")" >&2
        exit 1
    fi
done
if [ "$arch" != "$native" ]; then
    need_tool qemu-aarch64 qemu-user
    [ "$missing" -eq 0 ] || exit 1
    # qemu-aarch64 -L opens the program's absolute paths in the root first. Qt under it
    # looks for its plugins only beside the program, not in its own plugin folder (which an
    # arm64 machine finds): that folder is named, as a path of the root.
    emulator=(env "QT_PLUGIN_PATH=/usr/lib/$multiarch/qt6/plugins" qemu-aarch64 -L "$work/root")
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
# owner of that library, as dpkg-shlibdeps finds it (on this machine, or for another
# architecture among the package folders that scripts/package-arm64.sh made for it).
dpkg-deb --extract "$deb" "$work/contents"
binary=$work/contents/usr/bin/$name
sonames=$(readelf --dynamic "$binary" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$sonames" ] || fail "readelf finds no libraries that usr/bin/$name needs"
# "package[:arch]: path" for each of them, from one search of the dpkg database.
patterns=()
for soname in $sonames; do patterns+=("*/$multiarch/$soname"); done
if [ "$arch" = "$native" ]; then
    owned=$(dpkg --search "${patterns[@]}" 2>/dev/null)
else
    owned=$(cd "$arm64_out/shlibs" && for soname in $sonames; do
                for path in */usr/lib/"$multiarch/$soname" */lib/"$multiarch/$soname"; do
                    [ -e "$path" ] && echo "${path%%/*}: /${path#*/}"
                done
            done)
fi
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
# Every entry bears the time of the last commit, what SOURCE_DATE_EPOCH says, not the time
# of the build.
if epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
    for file in "$deb" "$dbgsym"; do
        stamps=$(dpkg-deb --fsys-tarfile "$file" | TZ=UTC tar --list --verbose --full-time |
                 awk '{print $4, $5}' | sort -u)
        want=$(TZ=UTC date -d "@$epoch" '+%F %T')
        [ "$stamps" = "$want" ] \
            || fail "$(basename "$file") has the file times $(echo $stamps), not the last commit's ($want)"
    done
fi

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
# indentation, an empty line written as " ."), and the licence of every other file with a
# licence of its own: the metainfo's CC0-1.0 (its <metadata_license>).
if [ -f "$doc/copyright" ]; then
    holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
    grep -qxF "Copyright: $holder" "$doc/copyright" \
        || fail "the copyright file does not name '$holder'"
    license_text=$(sed -n '/^License: Expat$/,/^$/p' "$doc/copyright" | sed '1d; /^$/d' |
                   sed 's/^ \.$//; s/^ //')
    licence_in_tree=$(sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '/./,$!d')
    [ "$license_text" = "$licence_in_tree" ] \
        || fail "the copyright file's Expat text is not the text of LICENSE"
    metadata_licence=$(sed -n 's:.*<metadata_license>\(.*\)</metadata_license>.*:\1:p' \
                           "$source_dir/data/$app_id.metainfo.xml")
    stanza=$(awk -v f="Files: data/$app_id.metainfo.xml" '$0 == f {on = 1} on && /^$/ {exit} on' \
                 "$doc/copyright")
    grep -qxF "License: $metadata_licence" <<<"$stanza" \
        || fail "the copyright file gives the metainfo no stanza with License: $metadata_licence"
    # Every licence named is either given in full or in Debian's common licences.
    for licence in $(sed -n 's/^License: //p' "$doc/copyright" | sort -u); do
        [ "$licence" = Expat ] || [ -f "/usr/share/common-licenses/$licence" ] \
            || fail "the copyright file names the licence $licence, which Debian does not ship"
    done
fi

# --- The binary and its debug symbols -----------------------------------------------------
# What hardening-check reads from the binary: position independent, stack protector, the
# fortified variants of the C library's functions, read-only relocations, immediate binding.
hardening=$(hardening-check "$binary" 2>&1)
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
               "Read-only relocations" "Immediate binding"; do
    grep -qE "^ $feature: yes" <<<"$hardening" \
        || fail "hardening-check: $(grep -E "^ $feature:" <<<"$hardening" || echo "no line '$feature'")"
done
sections=$(readelf --section-headers --wide "$binary" 2>/dev/null)
for section in .symtab .debug_info .comment .note; do
    grep -qE "\] \\$section[[:space:]]" <<<"$sections" &&
        fail "the shipped binary still has the section $section (it is not stripped)"
done
build_id=$(readelf --notes "$binary" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
[[ $build_id =~ ^[0-9a-f]{40}$ ]] || fail "the binary has no GNU build-id: '$build_id'"
dbgfield() { dpkg-deb --field "$dbgsym" "$1"; }
[ "$(dbgfield Package)" = "$name-dbgsym" ] || fail "the dbgsym package is '$(dbgfield Package)'"
[ "$(dbgfield Architecture)" = "$arch" ] || fail "the dbgsym package is for '$(dbgfield Architecture)'"
[ "$(dbgfield Depends)" = "$name (= $version)" ] \
    || fail "the dbgsym package depends on '$(dbgfield Depends)', not '$name (= $version)'"
debug_path=./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
# The debug file by the binary's build-id, and the documents as a link to the package's own.
dbg_files=$(dpkg-deb --contents "$dbgsym" | awk '$6 !~ /\/$/ {print $6, $7, $8}')
want_files=$(printf '%s\n' "$debug_path  " "./usr/share/doc/$name-dbgsym -> $name")
[ "$dbg_files" = "$want_files" ] \
    || fail "the dbgsym package holds $(echo $dbg_files), not the binary's $debug_path and the documents' link"
dpkg-deb --extract "$dbgsym" "$work/dbgsym"
debug_file=$work/dbgsym/$debug_path
if [ -f "$debug_file" ]; then
    debug_id=$(readelf --notes "$debug_file" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
    [ "$debug_id" = "$build_id" ] || fail "the debug file's build-id is '$debug_id', the binary's $build_id"
    readelf --section-headers --wide "$debug_file" 2>/dev/null | grep -qE '\] \.debug_info[[:space:]]' \
        || fail "the debug file has no .debug_info"
    # gdb finds the debug file by the build-id under a debug folder, as it does under
    # /usr/lib/debug once the -dbgsym package is installed, and names the sources relative to
    # the tree; without it, the stripped binary has no line of main.
    if [ "$arch" = "$native" ]; then
        lines=$(gdb -nx -batch -iex "set debug-file-directory $work/dbgsym/usr/lib/debug" \
                    -ex "info line main" "$binary" 2>&1)
        grep -qE '^Line [0-9]+ of "\./app/main\.cpp"' <<<"$lines" \
            || fail "gdb finds no line of main with the debug symbols: $lines"
        lines=$(gdb -nx -batch -iex "set debug-file-directory $work/none" \
                    -ex "info line main" "$binary" 2>&1)
        grep -q '^Line ' <<<"$lines" && fail "the shipped binary has line information itself: $lines"
    fi
    # The compiler wrote the tree's folder as "." everywhere (-ffile-prefix-map).
    for file in "$binary" "$debug_file"; do
        grep -qaF "$source_dir" "$file" &&
            fail "$(basename "$file") names the build's folder $source_dir"
    done
fi

# --- lintian ------------------------------------------------------------------------------
# No tag of any level, pedantic ones included; an override (data/lintian-overrides) carries
# its reason beside it and is printed.
if ! report=$(lintian --fail-on none --pedantic --display-info --show-overrides "$deb" "$dbgsym" \
                  2>"$work/lintian.err"); then
    cat "$work/lintian.err" >&2
    fail "lintian did not run"
fi
[ -n "$report" ] && echo "lintian: $report" | sed '2,$s/^/lintian: /'
if grep -qE '^[EWIPX]: ' <<<"$report"; then
    fail "lintian reports tags"
fi

# --- Every dependency can be met here -----------------------------------------------------
# Each clause of Depends has an alternative with a version in this machine's package lists
# (or installed) that meets the clause's version: the names exist in this release and the
# versions dpkg-shlibdeps asked for are there. Asked of each package alone, so that another
# package half installed on the machine does not count against this one.
# For another architecture the package lists are those of the cross build's apt state.
apt_opts=()
if [ "$arch" != "$native" ]; then
    apt_opts=(-o "Dir::State=$apt_state" -o "Dir::State::Lists=$apt_state/lists"
        -o "Dir::State::status=$work/apt-status" -o "Dir::Cache=$work/apt-cache"
        -o "Dir::Cache::archives=$arm64_out/package-test-archives"
        -o "Dir::Etc::Preferences=$apt_state/etc/preferences" -o "Dir::Etc::PreferencesParts=$apt_state/etc"
        -o APT::Architecture="$arch" -o "APT::Architectures::=$arch" -o Debug::NoLocking=1
        -o APT::Install-Recommends=0)
    mkdir -p "$work/apt-cache" "$arm64_out/package-test-archives/partial"
    : >"$work/apt-status"
fi
# "package version" for each name in Depends, from one look into apt's cache.
candidates=$(apt-cache "${apt_opts[@]}" policy $depends_names 2>/dev/null |
             awk '/^[^ ]/ {sub(/:$/, ""); package = $0} $1 == "Candidate:" {print package, $2}')
while read -r clause; do
    met=0
    while read -r alternative; do
        package=$(awk '{print $1}' <<<"$alternative")
        relation=$(sed -n 's/.*(\([<>=]*\) *\([^)]*\)).*/\1/p' <<<"$alternative")
        wanted=$(sed -n 's/.*(\([<>=]*\) *\([^)]*\)).*/\2/p' <<<"$alternative")
        candidate=$(awk -v p="$package" '$1 == p {print $2}' <<<"$candidates")
        versions=$candidate
        if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
            # A name that packages provide (qt6-base-abi, which Qt's libraries provide at their
            # own version, for a program that uses Qt's private interfaces): the versions they
            # provide it at, "-" for a provide without a version.
            versions=$(apt-cache "${apt_opts[@]}" showpkg "$package" 2>/dev/null |
                awk '/^Reverse Provides:/ {on = 1; next}
                     on && NF >= 2 {print (match($0, /\(= [^)]*\)/) ? substr($0, RSTART + 3, RLENGTH - 4) : "-")}')
        fi
        while read -r offered; do
            [ -n "$offered" ] || continue
            if [ -z "$relation" ] ||
                { [ "$offered" != "-" ] && dpkg --compare-versions "$offered" "$relation" "$wanted"; }; then
                met=1
                break
            fi
        done <<<"$versions"
        [ "$met" = 1 ] && break
    done < <(tr '|' '\n' <<<"$clause")
    [ "$met" = 1 ] || fail "no version of '$clause' from Depends can be installed here"
done < <(sed 's/, */\n/g' <<<"$depends")

# --- Install into a throwaway root --------------------------------------------------------
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
# Natively its dependencies are not in that root: they are checked above against the
# machine, and the program runs on the machine's libraries. For another architecture apt
# resolves Depends against that architecture's package lists, and the packages it names are
# unpacked into the root (not configured: their maintainer scripts are that architecture's
# programs), where the emulated program finds them.
dpkg_root() {
    "${as_root[@]}" dpkg --root="$root" --log="$work/dpkg.log" --force-not-root "$@"
}
if [ "$arch" != "$native" ]; then
    dpkg_root --add-architecture "$arch"
    if ! log=$(apt-get "${apt_opts[@]}" install --download-only -y -qq "$deb" 2>&1); then
        echo "$log" >&2
        echo "FAIL: apt cannot resolve the $arch package's Depends" >&2
        exit 1
    fi
    # "Inst package (version ...)" for each package apt would install, the package itself
    # among them.
    while read -r package package_version; do
        [ "$package" = "$name" ] && continue
        file=$(ls "$arm64_out/package-test-archives/${package}_${package_version//:/%3a}_"*.deb 2>/dev/null | head -n 1)
        if [ -z "$file" ]; then
            fail "apt fetched no $package $package_version"
            continue
        fi
        dpkg-deb --extract "$file" "$root" || fail "cannot unpack $file into the root"
    done < <(apt-get "${apt_opts[@]}" install --simulate "$deb" 2>/dev/null |
             sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) .*/\1 \2/p')
fi
before_install=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' | sort)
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
# Under emulation the program starts and draws many times slower: it is given longer to.
wait_for=30
[ ${#emulator[@]} -gt 0 ] && wait_for=300
"${emulator[@]}" "$root/usr/bin/$name" >"$work/program.log" 2>&1 &
program_pid=$!

# The program's mapped top-level window: there is no window manager, so its windows are
# children of the root, and Qt marks them with _NET_WM_PID.
window=
deadline=$((SECONDS + wait_for))
while [ "$SECONDS" -lt "$deadline" ]; do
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
    deadline=$((SECONDS + wait_for))
    while [ "$SECONDS" -lt "$deadline" ]; do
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
# Only the dpkg database itself and what was there before the install (for another
# architecture, the unpacked dependencies) may remain, and nothing in the database of the
# package.
left=$(cd "$root" && find . -mindepth 1 \
           \( -not \( -path ./var -o -path ./var/lib -o -path ./var/lib/dpkg -o -path './var/lib/dpkg/*' \) \
              -o \( -path './var/lib/dpkg/info/*' -not -path ./var/lib/dpkg/info/format \) \) -print | sort |
       comm -23 - <(echo "$before_install"))
if [ -n "$left" ]; then
    echo "$left" >&2
    fail "the purge left files behind"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) with the Debian package" >&2
    exit 1
fi
echo "Package $deb: $(stat -c %s "$deb") bytes, Installed-Size $installed_size KiB"
echo "Debug symbols $dbgsym: $(stat -c %s "$dbgsym") bytes, build-id $build_id"
echo "Depends: $depends"
echo "Built, installed into a throwaway root, started and purged cleanly"

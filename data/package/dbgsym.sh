#!/usr/bin/env bash
# The debug symbols' package that debhelper made (dh_dwz, dh_strip): for the package of the same
# version and architecture; the debug file under the binary's build-id, where gdb and debuginfod
# look, with its DWARF sections compressed; gdb finds the lines of the stripped program through
# it, in the tree's own relative paths, and none without it.
#
#   dbgsym.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool readelf binutils
need_tool gdb gdb
[ "$missing" -eq 0 ] || exit 1
need_package "$deb" "$dbgsym"

dbgfield() { dpkg-deb --field "$dbgsym" "$1"; }
[ "$(dbgfield Package)" = "$name-dbgsym" ] || fail "the dbgsym package is '$(dbgfield Package)'"
[ "$(dbgfield Architecture)" = "$arch" ] || fail "the dbgsym package is for '$(dbgfield Architecture)'"
[ "$(dbgfield Depends)" = "$name (= $version)" ] \
    || fail "the dbgsym package depends on '$(dbgfield Depends)', not '$name (= $version)'"

dpkg-deb --extract "$deb" "$work/contents"
dpkg-deb --extract "$dbgsym" "$work/dbgsym"
binary=$work/contents/usr/bin/$name
build_id=$(readelf --notes "$binary" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
debug_path=usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
debug_file=$work/dbgsym/$debug_path
if [ -z "$build_id" ] || [ ! -f "$debug_file" ]; then
    dpkg-deb --contents "$dbgsym" >&2
    fail "the dbgsym package has no /$debug_path for the binary's build-id '$build_id'"
    finish "the debug symbols of $(basename "$deb")"
fi
debug_id=$(readelf --notes "$debug_file" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
[ "$debug_id" = "$build_id" ] || fail "the debug file's build-id is '$debug_id', the binary's $build_id"
# .debug_info and the other DWARF sections there, each compressed (the flag C).
# "name flags" of each: name, type, address, offset, size, entry size, flags, link, info, align.
debug_sections=$(readelf --section-headers --wide "$debug_file" 2>/dev/null |
                 sed -n 's/^ *\[ *[0-9]*\] //p' | awk '$1 ~ /^\.debug_/ {print $1, $7}')
grep -q '^\.debug_info ' <<<"$debug_sections" || fail "the debug file has no .debug_info"
uncompressed=$(awk '$2 !~ /^[A-Z]*C[A-Z]*$/ {print $1}' <<<"$debug_sections")
[ -z "$uncompressed" ] || fail "the debug file's sections $(echo $uncompressed) are not compressed"
echo "Debug file /$debug_path: $(stat -c %s "$debug_file") bytes"

if [ "$arch" = "$native" ]; then
    lines=$(gdb -nx -batch -iex "set debug-file-directory $work/dbgsym/usr/lib/debug" \
                -ex "info line main" "$binary" 2>&1)
    grep -qE '^Line [0-9]+ of "\./app/main\.cpp"' <<<"$lines" \
        || fail "gdb finds no line of main with the debug symbols: $lines"
    lines=$(gdb -nx -batch -iex "set debug-file-directory $work/none" \
                -ex "info line main" "$binary" 2>&1)
    grep -q '^Line ' <<<"$lines" && fail "the packaged binary has line information itself: $lines"
fi
for folder in "$source_dir" "$out/src" /home/builder/src; do
    grep -qaF "$folder" "$debug_file" && fail "the debug file names the build's folder $folder"
done
finish "the debug symbols of $(basename "$deb")"

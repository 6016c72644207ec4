#!/usr/bin/env bash
# The packaged program as Debian's build flags and debhelper should leave it: every hardening
# feature that hardening-check reads, stripped (no symbol table, no debug information, no
# .comment or .note), a GNU build-id for its debug symbols, and no trace of the folder it was
# built in (the compiler wrote that folder as ".").
#
#   binary.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool readelf binutils
need_tool hardening-check devscripts
[ "$missing" -eq 0 ] || exit 1
need_package "$deb"

dpkg-deb --extract "$deb" "$work/contents"
binary=$work/contents/usr/bin/$name
hardening=$(hardening-check "$binary" 2>&1)
echo "$hardening"
for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
               "Read-only relocations" "Immediate binding"; do
    grep -qE "^ $feature: yes" <<<"$hardening" \
        || fail "hardening-check: $(grep -E "^ $feature:" <<<"$hardening" || echo "no line '$feature'")"
done
sections=$(readelf --section-headers --wide "$binary" 2>/dev/null)
for section in .symtab .debug_info .comment .note; do
    grep -qE "\] \\${section}[[:space:]]" <<<"$sections" &&
        fail "the packaged binary still has the section $section (it is not stripped)"
done
build_id=$(readelf --notes "$binary" 2>/dev/null | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
[[ $build_id =~ ^[0-9a-f]{40}$ ]] || fail "the binary has no GNU build-id: '$build_id'"
# The build folder: a copy of the tree in build-package/src/ (scripts/package), or for the
# cross build a folder in the build's root.
for folder in "$source_dir" "$out/src" /home/builder/src; do
    grep -qaF "$folder" "$binary" && fail "the binary names the build's folder $folder"
done
finish "the binary of $(basename "$deb")"

#!/usr/bin/env bash
# The binary package's files: exactly the program, its desktop entry, icons, metainfo and
# manual page, and the documents Debian keeps for every package, each in its place; the manual
# page of the release (debian/changelog's version and date); the copyright file with LICENSE's
# holder and text, and the metainfo's own licence.
#
#   files.sh SOURCE_DIR VERSION ARCH APP_ID "ICON_SIZES"
set -uo pipefail
[ $# -eq 5 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH APP_ID ICON_SIZES" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3 app_id=$4 icon_sizes=$5
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_package "$deb"

expected_files=(
    "./usr/bin/$name"
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/doc/$name/changelog.gz"
    "./usr/share/doc/$name/copyright"
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    "./usr/share/man/man1/$name.1.gz"
    "./usr/share/metainfo/$app_id.metainfo.xml"
)
for size in $icon_sizes; do
    expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
files_in_package=$(dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ {print $6}' | sort)
if ! diff_out=$(diff <(printf '%s\n' "${expected_files[@]}" | sort) - <<<"$files_in_package"); then
    echo "$diff_out" >&2
    fail "the package's files are not the expected ones (< missing, > unexpected)"
fi
dpkg-deb --extract "$deb" "$work/contents"

# The manual page's title line: the release's date and version, as debian/changelog has them.
changelog=$source_dir/debian/changelog
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
title=$(gzip -dc "$work/contents/usr/share/man/man1/$name.1.gz" 2>/dev/null | grep -m1 '^\.TH ')
want_title=".TH ORBITVIEW 1 $release_date \"$name $version\" \"User Commands\""
[ "$title" = "$want_title" ] || fail "the manual page's title is '$title', not '$want_title'"

# The copyright file carries LICENSE's holder and its whole text (in the file's own
# indentation, an empty line written as " ."), and the licence of every file with one of its
# own: the metainfo's CC0-1.0 (its <metadata_license>).
copyright=$work/contents/usr/share/doc/$name/copyright
if [ -f "$copyright" ]; then
    holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
    grep -qxF "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder'"
    # The paragraph that begins with "License: Expat" (a stand-alone licence paragraph).
    licence_text=$(awk 'BEGIN {RS = ""} /^License: Expat\n/ {print; exit}' "$copyright" |
                   sed '1d; s/^ \.$//; s/^ //')
    licence_in_tree=$(sed '1,/^Copyright (c)/d' "$source_dir/LICENSE" | sed '/./,$!d')
    [ "$licence_text" = "$licence_in_tree" ] \
        || fail "the copyright file's Expat text is not the text of LICENSE"
    metadata_licence=$(sed -n 's:.*<metadata_license>\(.*\)</metadata_license>.*:\1:p' \
                           "$source_dir/data/$app_id.metainfo.xml")
    stanza=$(awk -v f="Files: data/$app_id.metainfo.xml" '$0 == f {on = 1} on && /^$/ {exit} on' \
                 "$copyright")
    grep -qxF "License: $metadata_licence" <<<"$stanza" \
        || fail "the copyright file gives the metainfo no stanza with License: $metadata_licence"
fi

finish "the files of $(basename "$deb")"

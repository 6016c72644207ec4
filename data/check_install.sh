#!/usr/bin/env bash
# Installs the built project into a scratch prefix and checks it as a desktop would find it:
# the program in the binary folder, the desktop entry, the icons in the hicolor theme and the
# AppStream metainfo, each where it belongs, pointing at each other, and clean for
# desktop-file-validate and appstreamcli.
#
#   check_install.sh CMAKE BUILD_DIR APP_ID VERSION "ICON_SIZES" BINDIR DATADIR [CONFIG]
#   check_install.sh --installed PREFIX APP_ID VERSION "ICON_SIZES" BINDIR DATADIR
#
# BINDIR and DATADIR are the install folders relative to the prefix (GNUInstallDirs). With
# --installed it checks what something else (the Debian package) has put into PREFIX.
set -uo pipefail

if [ $# -lt 7 ]; then
    echo "usage: $0 CMAKE BUILD_DIR APP_ID VERSION ICON_SIZES BINDIR DATADIR [CONFIG]" >&2
    exit 2
fi
cmake=$1 build_dir=$2 app_id=$3 version=$4 icon_sizes=$5 bindir=$6 datadir=$7
config=${8:-}

source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

# The validators first: without them nothing below means anything.
need_tool desktop-file-validate desktop-file-utils
need_tool appstreamcli appstream
[ "$missing" -eq 0 ] || exit 1

if [ "$cmake" = --installed ]; then
    prefix=$build_dir
else
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/orbitview-install.XXXXXX") || exit 1
    trap 'rm -rf "$prefix"' EXIT

    install_args=(--install "$build_dir" --prefix "$prefix")
    [ -n "$config" ] && install_args+=(--config "$config")
    # A DESTDIR from the caller's environment would put everything below it instead.
    if ! install_log=$(env -u DESTDIR "$cmake" "${install_args[@]}" 2>&1); then
        echo "$install_log" >&2
        echo "FAIL: cmake --install into $prefix failed" >&2
        exit 1
    fi
fi

applications=$prefix/$datadir/applications
hicolor=$prefix/$datadir/icons/hicolor
desktop=$applications/$app_id.desktop
metainfo=$prefix/$datadir/metainfo/$app_id.metainfo.xml
svg=$hicolor/scalable/apps/$app_id.svg

# The value of KEY in the [Desktop Entry] group of the installed desktop entry.
entry_value() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'[[:space:]]*=[[:space:]]*//p}' "$desktop" | head -n 1
}

# Width and height of a PNG file as "W H", from its IHDR chunk; nothing if it is no PNG.
png_size() {
    local signature
    signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    [ "$signature" = 89504e470d0a1a0a ] || return 0
    od -An -tu1 -j16 -N8 "$1" | awk '{
        printf "%d %d\n", (($1 * 256 + $2) * 256 + $3) * 256 + $4,
                          (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

# --- The program --------------------------------------------------------------------------
if [ ! -f "$prefix/$bindir/orbitview" ] || [ ! -x "$prefix/$bindir/orbitview" ]; then
    fail "$bindir/orbitview is not installed as an executable file"
fi

# --- The desktop entry --------------------------------------------------------------------
if [ ! -f "$desktop" ]; then
    fail "the desktop entry $datadir/applications/$app_id.desktop is not installed"
else
    if ! report=$(desktop-file-validate "$desktop" 2>&1); then
        echo "$report" >&2
        fail "desktop-file-validate rejects the desktop entry"
    elif [ -n "$report" ]; then
        # Warnings and hints too: a hint such as a missing main category still puts the
        # program in the wrong place of the menu.
        echo "$report" >&2
        fail "desktop-file-validate has remarks on the desktop entry"
    fi

    # The launcher runs the installed program by its name, found on PATH.
    exec_line=$(entry_value Exec)
    exec_program=${exec_line%% *}
    if [ -z "$exec_program" ]; then
        fail "the desktop entry has no Exec"
    elif [ ! -x "$prefix/$bindir/$exec_program" ]; then
        fail "the desktop entry runs '$exec_program', which is not installed in $bindir"
    fi

    # Qt names the window's class after the program, and that is how a desktop ties the
    # window to this entry.
    wm_class=$(entry_value StartupWMClass)
    if [ "$wm_class" != "$exec_program" ]; then
        fail "StartupWMClass is '$wm_class', the program's windows have class '$exec_program'"
    fi

    icon=$(entry_value Icon)
    if [ "$icon" != "$app_id" ]; then
        fail "the desktop entry's icon is '$icon', the installed icon is named '$app_id'"
    fi
fi

# --- The icons ----------------------------------------------------------------------------
if [ ! -s "$svg" ]; then
    fail "the scalable icon $datadir/icons/hicolor/scalable/apps/$app_id.svg is not installed"
elif ! grep -q '<svg' "$svg"; then
    fail "the scalable icon is not an SVG file"
fi
for size in $icon_sizes; do
    png=$hicolor/${size}x${size}/apps/$app_id.png
    if [ ! -f "$png" ]; then
        fail "the ${size}x${size} icon $datadir/icons/hicolor/${size}x${size}/apps/$app_id.png is not installed"
        continue
    fi
    actual=$(png_size "$png")
    if [ "$actual" != "$size $size" ]; then
        fail "the ${size}x${size} icon is ${actual:-not a PNG file}"
    fi
done

# --- The metainfo -------------------------------------------------------------------------
if [ ! -f "$metainfo" ]; then
    fail "the metainfo $datadir/metainfo/$app_id.metainfo.xml is not installed"
else
    # The project has no homepage, and the metainfo names none: AppStream does not require
    # one (the url element is none of a desktop-application's required ones), but AppStream
    # 1.0's validator warns where it is missing; that warning is lowered to a note there. The
    # metainfo names no other address, so the checks need no network.
    validate=(--no-net --pedantic)
    appstream_version=$(appstreamcli --version | sed -n 's/.*version: *//p')
    dpkg --compare-versions "${appstream_version:-0}" ge 1.0 2>/dev/null &&
        validate+=(--override=url-homepage-missing=info)
    if ! report=$(appstreamcli validate "${validate[@]}" "$metainfo" 2>&1); then
        echo "$report" >&2
        fail "appstreamcli validate rejects the metainfo"
    fi
    # The installed tree as a whole: the metainfo together with the desktop entry it launches.
    if ! report=$(appstreamcli validate-tree "${validate[@]}" "$prefix" 2>&1); then
        echo "$report" >&2
        fail "appstreamcli validate-tree rejects the installed tree"
    fi

    if ! grep -q "<id>$app_id</id>" "$metainfo"; then
        fail "the metainfo's component id is not $app_id"
    fi
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\([^<]*\)</launchable>.*:\1:p' "$metainfo")
    if [ "$launchable" != "$app_id.desktop" ]; then
        fail "the metainfo launches '$launchable', the desktop entry is $app_id.desktop"
    fi
    for binary in $(sed -n 's:.*<binary>\([^<]*\)</binary>.*:\1:p' "$metainfo"); do
        [ -x "$prefix/$bindir/$binary" ] \
            || fail "the metainfo provides the binary '$binary', which is not installed in $bindir"
    done
    # Whoever raises the project's version adds the release, with its date, here too.
    if ! grep -Fq "version=\"$version\"" <<<"$(grep -o '<release [^>]*>' "$metainfo")"; then
        fail "the metainfo has no release $version, the project's version"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) with the installed desktop program" >&2
    exit 1
fi
echo "The installed desktop program is complete: program, desktop entry, icons, metainfo"

#!/usr/bin/env bash
# lintian --pedantic on the upload (.changes: the source package, both binary packages, the
# .buildinfo): no tag of any level. An override (debian/source/lintian-overrides) would carry
# its reason beside it; --show-overrides prints it.
#
# Some tags are set aside where they say nothing about the package (each with its reason below,
# printed when it applies): newer-standards-version
# where this release's lintian is older than the Policy that debian/control names (Debian 12's
# knows Policy up to 4.6.2; the newer lintian checks the package against that Policy), and the
# AppStream warning below.
#
#   lintian.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool lintian lintian
[ "$missing" -eq 0 ] || exit 1
need_package "$changes"

suppress=()
standards=$(sed -n 's/^Standards-Version: *//p' "$source_dir/debian/control")
known=$(python3 -c 'import json, sys
print(json.load(open(sys.argv[1]))["releases"][0]["version"])' \
            /usr/share/lintian/data/debian-policy/releases.json 2>/dev/null)
if [ -n "$known" ] && dpkg --compare-versions "$standards" gt "$known"; then
    echo "lintian knows Policy up to $known, debian/control names $standards: newer-standards-version set aside"
    suppress=(newer-standards-version)
fi

# lintian runs appstreamcli validate-tree on the package's files. The project has no homepage
# and the metainfo names none (AppStream requires none); AppStream 1.0 (Debian 13) warns about
# that, and lintian reports it as appstream-metadata-validation-failed. That tag is set aside
# only where validate-tree passes once that one warning is lowered to a note, so that any other
# fault of the metainfo still fails here.
if command -v appstreamcli >/dev/null; then
    dpkg-deb --extract "$deb" "$work/contents"
    if ! appstreamcli validate-tree --no-net "$work/contents" >/dev/null 2>&1 &&
        appstreamcli validate-tree --no-net --override=url-homepage-missing=info \
            "$work/contents" >/dev/null 2>&1; then
        echo "appstreamcli warns only that the metainfo names no homepage: appstream-metadata-validation-failed set aside"
        suppress+=(appstream-metadata-validation-failed)
    fi
fi
# debhelper's compat level stays 13, the highest that Debian 12's debhelper (13.11) reads from
# debian/control: it provides no debhelper-compat (= 14) and does not know X-DH-Compat, and the
# newer debhelper refuses debian/compat at 14. The newer lintian's request for 14 is set aside
# while the source is built on Debian 12 too.
if grep -q 'debhelper-compat (= 13)' "$source_dir/debian/control"; then
    echo "debhelper compat 13 for Debian 12's debhelper: package-uses-old-debhelper-compat-version set aside"
    suppress+=(package-uses-old-debhelper-compat-version)
fi

# Rules-Requires-Root: no stays, though dpkg takes it as the default from 1.22.13 on: Debian 12's
# dpkg (1.21) builds without it under fakeroot, which a clean root with the Build-Depends alone
# (the arm64 build of scripts/package) has not. The newer lintian's tag for the field is set
# aside where that lintian knows it.
knows_tag() { [ -n "$(find /usr/share/lintian/tags -name "$1.tag" -print -quit 2>/dev/null)" ]; }
if knows_tag redundant-rules-requires-root-no-field; then
    echo "Rules-Requires-Root: no for Debian 12's dpkg: redundant-rules-requires-root-no-field set aside"
    suppress+=(redundant-rules-requires-root-no-field)
fi
# Priority: optional stays, though Policy 4.7.3 makes it the default: Debian 12's dpkg gives the
# binary package no Priority without it (and dpkg-genchanges warns of it).
if knows_tag redundant-priority-optional-field; then
    echo "Priority: optional for Debian 12's dpkg: redundant-priority-optional-field set aside"
    suppress+=(redundant-priority-optional-field)
fi
[ ${#suppress[@]} -gt 0 ] && suppress=(--suppress-tags "$(IFS=,; echo "${suppress[*]}")")

# As root lintian says it should not run as root, on standard error.
if ! report=$(lintian --fail-on none --pedantic --display-info --show-overrides "${suppress[@]}" \
                  "$changes" 2> >(grep -v 'running with root privileges is not recommended' >&2)); then
    fail "lintian did not run"
fi
[ -n "$report" ] && sed 's/^/lintian: /' <<<"$report"
grep -qE '^[EWIPX]: ' <<<"$report" && fail "lintian reports tags"
finish "lintian --pedantic on $(basename "$changes")"

#!/usr/bin/env bash
# lintian --pedantic on the upload (.changes: the source package, both binary packages, the
# .buildinfo): no tag of any level. An override (debian/source/lintian-overrides) would carry
# its reason beside it; --show-overrides prints it.
#
# The one tag set aside is newer-standards-version where this release's lintian is older than
# the Policy that debian/control names (Debian 12's knows Policy up to 4.6.2): it says only
# that lintian itself is out of date, and the newer lintian checks the package against that
# Policy.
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
    suppress=(--suppress-tags newer-standards-version)
fi

# As root lintian says it should not run as root, on standard error.
if ! report=$(lintian --fail-on none --pedantic --display-info --show-overrides "${suppress[@]}" \
                  "$changes" 2> >(grep -v 'running with root privileges is not recommended' >&2)); then
    fail "lintian did not run"
fi
[ -n "$report" ] && sed 's/^/lintian: /' <<<"$report"
grep -qE '^[EWIPX]: ' <<<"$report" && fail "lintian reports tags"
finish "lintian --pedantic on $(basename "$changes")"

#!/usr/bin/env bash
# The packages that the other checks read: ./scripts/package (or ./scripts/package --arm64) in
# the tree, with the unit tests at build time as Debian builds it.
#
#   build.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

package_args=()
[ "$arch" = "$native" ] || package_args=(--"$arch")
started=$SECONDS
if ! "$source_dir/scripts/package" "${package_args[@]}" >"$work/build.log" 2>&1; then
    tail -n 60 "$work/build.log" >&2
    echo "FAIL: ./scripts/package ${package_args[*]} could not build the packages" >&2
    exit 1
fi
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$work/build.log" || true
need_package "$deb" "$dbgsym" "$changes"
[ "$arch" = "$native" ] && need_package "$dsc"
echo "Built in $((SECONDS - started)) s:"
find "$out" -maxdepth 1 -type f -name "${name}*" -printf '  %s %p\n' | sort -k2

#!/usr/bin/env bash
# Builds the packages twice with ./scripts/package, from two clones of the tree's last commit
# in two folders of different names and depths, and checks that both give the same bytes: the
# package and its debug symbols. What differs between the two is only what must not reach a
# package: the folder of the build, the time of the build. Both build without the unit tests
# (nocheck), which put nothing into the packages.
#
#   reproducible.sh SOURCE_DIR VERSION ARCH
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR VERSION ARCH" >&2; exit 2; }
source_dir=$1 version=$2 arch=$3
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_tool git git
[ "$missing" -eq 0 ] || exit 1

commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null) || {
    echo "FAIL: $source_dir is no git checkout; the check builds its last commit" >&2
    exit 1
}
git -C "$source_dir" diff --quiet HEAD -- 2>/dev/null ||
    echo "Only what is committed is built ($(git -C "$source_dir" rev-parse --short HEAD))"
trees=("$work/one/orbitview" "$work/another/folder/further/down/src")
for tree in "${trees[@]}"; do
    if ! log=$(git clone --quiet --no-checkout "$source_dir" "$tree" 2>&1 &&
               git -C "$tree" checkout --quiet --detach "$commit" 2>&1); then
        echo "$log" >&2
        echo "FAIL: cannot clone $commit into $tree" >&2
        exit 1
    fi
    started=$SECONDS
    if ! log=$(env -u PACKAGE_DIR DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
                   "$tree/scripts/package" 2>&1); then
        echo "$log" | tail -n 40 >&2
        echo "FAIL: ./scripts/package failed in $tree" >&2
        exit 1
    fi
    echo "Built in $tree in $((SECONDS - started)) s"
done

for file in "${name}_${version}_$arch.deb" "${name}-dbgsym_${version}_$arch.deb"; do
    a=${trees[0]}/build-package/$file b=${trees[1]}/build-package/$file
    if cmp --quiet "$a" "$b"; then
        echo "$file: the same $(stat -c %s "$a") bytes from both builds ($(sha256sum "$a" | cut -c1-16))"
        continue
    fi
    fail "$file differs between the two builds"
    # Where: the members of the archive, then the files inside.
    for side in a b; do
        mkdir -p "$work/$side"
        (cd "$work/$side" && ar x "${!side}" && mkdir tree && dpkg-deb --raw-extract "${!side}" tree)
        (cd "$work/$side" && md5sum ./*.tar.* debian-binary 2>/dev/null
         cd tree && find . -type f -exec md5sum {} +) | sort -k2 >"$work/$side.sums"
    done
    diff "$work/a.sums" "$work/b.sums" >&2
    rm -rf "$work/a" "$work/b"
done
finish "two builds in two folders: the same packages byte for byte"

#!/usr/bin/env bash
# Checks that two builds with ./scripts/package of one commit, in two folders of different
# names and depths, give the same bytes: the package and its debug symbols. What differs
# between the two is only what must not reach a package: the folder of the build, the time of
# the build, and whether the unit tests ran (nocheck).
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
# One side is the tree's own build (the test debian_package_build, with the unit tests) where
# the tree is its last commit, as in CI: the other is then a clone built without them, which
# also shows that nocheck changes nothing in the packages. Otherwise two clones of the last
# commit are built.
sides=()
if [ -z "$(git -C "$source_dir" status --porcelain 2>/dev/null)" ] &&
    [ -f "$deb" ] && [ -f "$dbgsym" ]; then
    sides=("$out")
    echo "One side: the packages of $source_dir ($(git -C "$source_dir" rev-parse --short HEAD)) in $out"
    trees=("$work/another/folder/further/down/src")
else
    echo "The tree has changes or no packages yet: two clones of its last commit ($(git -C "$source_dir" rev-parse --short HEAD))"
    trees=("$work/one/orbitview" "$work/another/folder/further/down/src")
fi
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
    echo "Built in $tree without the unit tests in $((SECONDS - started)) s"
    sides+=("$tree/build-package")
done

for file in "${name}_${version}_$arch.deb" "${name}-dbgsym_${version}_$arch.deb"; do
    a=${sides[0]}/$file b=${sides[1]}/$file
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

# Shared by the checks of the Debian packages that ./scripts/package made (data/package/*.sh,
# the tests debian_package_*): where the packages are, a scratch folder, the failures counted.
# Sourced after "source_dir=... version=... arch=...", not run.
# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables come from the check that sources it, and are its
#
# The packages are those of the test debian_package_build (or debian_package_arm64_build) in
# build-package/ (build-package/arm64/ for arm64; PACKAGE_DIR overrides build-package/).

source "$(dirname "${BASH_SOURCE[0]}")/../check_common.sh"

# dpkg (which an install into a throwaway root runs), debootstrap and piuparts are in the
# system's sbin folders, which a user's PATH often lacks.
export PATH=$PATH:/usr/sbin:/sbin

name=orbitview
native=$(dpkg --print-architecture)
if [ "$arch" != "$native" ] && [ -z "${ORBITVIEW_TEST_ARM64:-}" ]; then
    echo "Skipped: the $arch package is tested where ORBITVIEW_TEST_ARM64 is set (./scripts/test --arm64)"
    exit 77
fi
out=${PACKAGE_DIR:-$source_dir/build-package}
[ "$arch" = "$native" ] || out=$out/$arch
deb=$out/${name}_${version}_${arch}.deb
dbgsym=$out/${name}-dbgsym_${version}_${arch}.deb
changes=$out/${name}_${version}_${arch}.changes
dsc=$out/${name}_${version}.dsc
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)

# need_package FILE...: the check ends where the build made no such file.
need_package() {
    local file
    for file in "$@"; do
        [ -f "$file" ] && continue
        ls -l "$out" >&2 2>/dev/null
        echo "FAIL: there is no $(basename "$file") in $out (the test debian_package_build makes it)" >&2
        exit 1
    done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/orbitview-package.XXXXXX") || exit 1
cleanups=()
cleanup() {
    local command
    for command in "${cleanups[@]}"; do eval "$command"; done
    rm -rf "$work"
}
trap cleanup EXIT

# finish WHAT: the check's verdict.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures problem(s): $1" >&2
        exit 1
    fi
    echo "$1: no problem"
}

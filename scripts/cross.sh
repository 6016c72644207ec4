#!/usr/bin/env bash
# Cross-builds orbit/ and its unit tests for other Debian architectures with Debian's cross
# compilers and runs the tests under qemu user-mode emulation (no sysroot needed: the cross
# toolchain's own C and C++ libraries serve the programs under qemu).
#
#   ./scripts/cross.sh [ARCH...] [-- CTEST_ARGS...]
#
# ARCH: arm64 armhf i386 ppc64el riscv64 s390x (default: all of them). CTEST_ARGS default to
# -L unit. Installs what it needs with apt-get, the role cross of scripts/packages.txt: the cross
# compilers asked for, qemu-user, googletest (GoogleTest's sources, built here with each cross
# compiler) and file. In build-cross/ARCH/
# (CROSS_BUILD_DIR for build-cross): gtest/ the target's GoogleTest, core/ orbit/ and its tests
# (the configure preset cross-ARCH of CMakePresets.json: the tree without the window).
# Prints the seconds each architecture took. scripts/cross-arm64.sh builds more for ARM64:
# render/ and the whole program, against a sysroot of Debian's arm64 packages.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/packages.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/build.sh"
OUT=${CROSS_BUILD_DIR:-$ROOT/build-cross}

all=(arm64 armhf i386 ppc64el riscv64 s390x)
arches=()
while [ $# -gt 0 ]; do
    case "$1" in
        --) shift; break ;;
        *) arches+=("$1") ;;
    esac
    shift
done
[ ${#arches[@]} -eq 0 ] && arches=("${all[@]}")
[ $# -eq 0 ] && set -- -L unit
# The comparison of the portable arithmetic with the x87 unit (i386 only) on a twentieth of its
# random operands, as in the sanitizer pass; its built edge cases always run in full (the time
# it takes under qemu: docs/testing.md, "Cross builds").
export ORBITVIEW_ARITH_DIVISOR=${ORBITVIEW_ARITH_DIVISOR:-20}

triple() {
    case "$1" in
        arm64) echo aarch64-linux-gnu ;;
        armhf) echo arm-linux-gnueabihf ;;
        i386) echo i686-linux-gnu ;;
        ppc64el) echo powerpc64le-linux-gnu ;;
        riscv64) echo riscv64-linux-gnu ;;
        s390x) echo s390x-linux-gnu ;;
        *) echo "unknown architecture: $1 (one of ${all[*]})" >&2; return 1 ;;
    esac
}

compilers=()
for arch in "${arches[@]}"; do
    compilers+=("g++-$(triple "$arch")")
done
install_cross_packages "${compilers[@]}"

summary=()
failed=()
for arch in "${arches[@]}"; do
    t=$(triple "$arch")
    toolchain=$ROOT/cmake/$t.cmake
    dir=$OUT/$arch
    start=$SECONDS
    echo "== $arch ($t): GoogleTest"
    if [ ! -f "$dir/gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
        cmake -S /usr/src/googletest -B "$dir/gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$dir/gtest/install" \
            >/dev/null
        nice cmake --build "$dir/gtest/build" --parallel "$(nproc)"
        cmake --install "$dir/gtest/build" >/dev/null
    fi
    echo "== $arch: orbit/ and its tests"
    # The preset cross-ARCH has all but two of the options. ORBITVIEW_CROSS_ROOTS: the
    # preset's GoogleTest is in build-cross/ARCH/ (build-arm64/ for arm64), and CROSS_BUILD_DIR
    # moves it. ORBITVIEW_RENDER=OFF: orbit/ alone for arm64 too, whose preset has render/,
    # which needs the sysroot of scripts/cross-arm64.sh (the other presets have it OFF already).
    configure "$dir/core" --preset "cross-$arch" -DORBITVIEW_CROSS_ROOTS="$dir/gtest/install" \
        -DORBITVIEW_RENDER=OFF >/dev/null
    nice cmake --build "$dir/core" --parallel "$(nproc)"
    file "$dir/core/orbit/orbit_tests" | sed "s|$OUT/||"
    echo "== $arch: the tests under qemu: ctest $*"
    result=passed
    (cd "$dir/core" && ctest --output-on-failure --parallel "$(nproc)" "$@") || result=FAILED
    [ "$result" = passed ] || failed+=("$arch")
    summary+=("$arch: $result in $((SECONDS - start)) s")
done
echo "== Cross builds"
printf '   %s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]

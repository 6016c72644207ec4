#!/usr/bin/env bash
# Cross-builds the viewer for ARM64 with Debian's g++-aarch64-linux-gnu and runs its orbit
# tests under qemu-aarch64 (user-mode emulation with the cross toolchain's ARM64 libraries).
#
#   ./scripts/cross-arm64.sh [CTEST_ARGS...]     (default CTEST_ARGS: -L unit)
#
# Installs what it needs with apt-get, the role cross of scripts/packages.txt: the cross
# compiler, qemu-user, googletest (the sources of GoogleTest, built here with the cross
# compiler) and file. In build-arm64/ (ARM64_BUILD_DIR):
#   gtest/    GoogleTest for ARM64
#   sysroot/  Debian's arm64 packages for Qt, GL, EGL, GLU and X11, downloaded with a private
#             apt state and unpacked with dpkg -x: nothing is installed for arm64, the machine's
#             own package set and architectures stay as they are
#   core/     orbit/ and render/ with their tests (the configure preset cross-arm64: the tree
#             without the window), the tests run under qemu
#   full/     the whole program (ARM64_FULL=0 leaves it out; the configure preset
#             cross-arm64-program), with orbitview-under-qemu, which
#             starts it under qemu-aarch64 with the sysroot's libraries, Qt plugins and Mesa;
#             app/tests/cross_program_test then runs it against the x86-64 program of build/
#             (BUILD_DIR) on the display (a virtual X screen of its own where there is none)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/lib/packages.sh"
source "$ROOT/scripts/lib/build.sh"
source "$ROOT/scripts/lib/display.sh"
OUT=${ARM64_BUILD_DIR:-$ROOT/build-arm64}
full=${ARM64_FULL:-1}
# GoogleTest is built with the toolchain of the preset cross-arm64.
toolchain=$ROOT/cmake/aarch64-linux-gnu.cmake
[ $# -eq 0 ] && set -- -L unit

install_cross_packages g++-aarch64-linux-gnu

echo "== GoogleTest for ARM64"
if [ ! -f "$OUT/gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$OUT/gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$OUT/gtest/install" >/dev/null
    cmake --build "$OUT/gtest/build" --parallel "$(nproc)"
    cmake --install "$OUT/gtest/build" >/dev/null
fi

# The arm64 -dev packages of the whole program and everything they depend on, and Mesa to run
# it with, resolved by apt
# against an empty package list of its own (so it also fetches libc6 and the like, which
# unpacked beside the cross toolchain's do no harm).
sysroot=$OUT/sysroot
sysroot_packages="qt6-base-dev qt6-base-private-dev libgl-dev libegl-dev libglu1-mesa-dev
    libx11-dev libxtst-dev libxcb1-dev libxcb-shm0-dev libfontconfig-dev libwayland-dev
    wayland-protocols libegl-mesa0 libgl1-mesa-dri"
fetch_sysroot() {
    local state=$OUT/apt
    mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/etc" "$sysroot"
    : >"$state/status"
    local opts=(-o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
        -o "Dir::State::status=$state/status" -o "Dir::Cache=$state" -o "Dir::Cache::archives=$state/archives"
        -o "Dir::Etc::Preferences=$state/etc/preferences" -o "Dir::Etc::PreferencesParts=$state/etc"
        -o APT::Architecture=arm64 -o "APT::Architectures::=arm64" -o Debug::NoLocking=1
        -o APT::Install-Recommends=0)
    apt-get "${opts[@]}" update -qq
    # shellcheck disable=SC2086 # one package a word
    apt-get "${opts[@]}" install --download-only -y -qq $sysroot_packages >/dev/null
    # The C and C++ runtimes and the kernel headers stay the cross toolchain's own: Debian's
    # arm64 ones are of other versions, and two sets of libc headers do not mix.
    for deb in "$state"/archives/*.deb; do
        case $(basename "$deb") in
            libc6_* | libc6-dev_* | linux-libc-dev_* | libgcc-s1_* | libstdc++6_* | gcc-*-base_*) ;;
            *) dpkg -x "$deb" "$sysroot" ;;
        esac
    done
    # Absolute symbolic links of the packages point into the machine; point them into the sysroot.
    find "$sysroot" -type l -lname '/*' | while read -r link; do
        ln -sfn "$sysroot$(readlink "$link")" "$link"
    done
    echo $sysroot_packages >"$sysroot/.complete"
}
# A sysroot made for another package list is made anew.
if [ "$(cat "$sysroot/.complete" 2>/dev/null)" != "$(echo $sysroot_packages)" ]; then
    rm -rf "$sysroot"
    echo "== Debian's arm64 packages into $sysroot"
    fetch_sysroot || echo "   (could not fetch the arm64 packages: render/ and the whole program are left out)"
fi

# The sysroot's libraries and pkg-config files are found through ORBITVIEW_CROSS_ROOTS
# (cmake/cross-linux-gnu.cmake).
roots="$OUT/gtest/install"
render=OFF
if [ -f "$sysroot/.complete" ]; then
    roots="$roots;$sysroot;$sysroot/usr"
    render=ON
fi

echo "== orbit/ and render/ for ARM64"
# The preset cross-arm64 has all but two of the options, which depend on this run:
# ORBITVIEW_CROSS_ROOTS (ARM64_BUILD_DIR moves the folders, and without the sysroot there are
# none of its) and ORBITVIEW_RENDER (render/ needs the sysroot).
configure "$OUT/core" --preset cross-arm64 -DORBITVIEW_CROSS_ROOTS="$roots" \
    -DORBITVIEW_RENDER=$render >/dev/null
nice cmake --build "$OUT/core" --parallel "$(nproc)"
file "$OUT/core/orbit/orbit_tests" | sed "s|$OUT/||"

echo "== The tests under qemu-aarch64: ctest $*"
(cd "$OUT/core" && ctest --output-on-failure --parallel "$(nproc)" "$@")

if [ "$full" = 1 ] && [ -f "$sysroot/.complete" ]; then
    echo "== The whole program for ARM64"
    # Qt's build tools (moc, uic, rcc) are the machine's own; the libraries are the sysroot's.
    # ORBITVIEW_CROSS_ROOTS as above: the preset's folders are in build-arm64/, which
    # ARM64_BUILD_DIR moves.
    configure "$OUT/full" --preset cross-arm64-program -DORBITVIEW_CROSS_ROOTS="$roots" >/dev/null
    nice cmake --build "$OUT/full" --parallel "$(nproc)" --target orbitview
    file "$OUT/full/app/orbitview" | sed "s|$OUT/||"

    # exec keeps the process: the window's _NET_WM_PID is the launcher's own.
    libs=$sysroot/usr/lib/aarch64-linux-gnu
    cat >"$OUT/full/orbitview-under-qemu" <<LAUNCHER
#!/bin/sh
export QT_PLUGIN_PATH=$libs/qt6/plugins
export __EGL_VENDOR_LIBRARY_FILENAMES=$sysroot/usr/share/glvnd/egl_vendor.d/50_mesa.json
export LIBGL_DRIVERS_PATH=$libs/dri
exec qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=$libs:$sysroot/lib/aarch64-linux-gnu \
    "$OUT/full/app/orbitview" "\$@"
LAUNCHER
    chmod +x "$OUT/full/orbitview-under-qemu"

    echo "== The ARM64 program under qemu against the x86-64 one, on the X display"
    configure_and_build "$BUILD_DIR" --preset test --target cross_program_test
    ensure_display
    (cd "$OUT/full" && ORBITVIEW_OTHER_PROGRAM="$OUT/full/orbitview-under-qemu" \
        "$BUILD_DIR/app/tests/cross_program_test")
fi

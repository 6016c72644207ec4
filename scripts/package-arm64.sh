# The ARM64 side of ./scripts/package --arm64: the cross compiler, the sysroot of Debian's
# arm64 packages and the CMake arguments of the cross build, all from scripts/cross-arm64.sh
# and its folder (ARM64_BUILD_DIR, default build-arm64/), and what dpkg-shlibdeps needs to
# compute Depends against those arm64 libraries. Sourced, not run.
#
# dpkg-shlibdeps finds each library the binary needs and takes the dependency from the symbols
# or shlibs file of the package that holds it. The sysroot's packages are unpacked, not
# installed, so dpkg knows none of them; a library that no installed package holds is looked up
# in the package folder around it (the first parent with a DEBIAN/ folder). So each arm64
# package that ships libraries gets a folder of its own under build-arm64/shlibs/<package>/:
# its shared libraries and its control area (DEBIAN/symbols, DEBIAN/shlibs, dpkg-deb -e), and
# every such folder is a library folder for dpkg-shlibdeps, searched before the system's.

ARM64_OUT=${ARM64_BUILD_DIR:-$ROOT/build-arm64}

arm64_prepare() {
    local sysroot=$ARM64_OUT/sysroot archives=$ARM64_OUT/apt/archives
    if [ ! -f "$sysroot/.complete" ] || ! command -v aarch64-linux-gnu-g++ >/dev/null ||
        ! command -v qemu-aarch64 >/dev/null; then
        # The cross toolchain and the sysroot. Its core build comes with it, which
        # ./scripts/test --arm64 then finds built; its tests are only listed here (ctest -N),
        # they run there.
        echo "== The ARM64 cross toolchain and sysroot (scripts/cross-arm64.sh)"
        # The package needs only the toolchain and the sysroot: a failure after them (of the
        # core build) is reported by ./scripts/test --arm64 itself.
        ARM64_FULL=0 "$ROOT/scripts/cross-arm64.sh" -N ||
            echo "   (scripts/cross-arm64.sh failed; going on where the sysroot and compiler are there)" >&2
    fi
    [ -f "$sysroot/.complete" ] || { echo "no ARM64 sysroot in $sysroot" >&2; return 1; }
    command -v aarch64-linux-gnu-g++ >/dev/null || { echo "no ARM64 cross compiler" >&2; return 1; }

    local shlibs=$ARM64_OUT/shlibs
    if [ "$(cat "$shlibs/.complete" 2>/dev/null)" != "$(cat "$sysroot/.complete")" ]; then
        echo "== The arm64 libraries' symbols and shlibs files into $shlibs"
        rm -rf "$shlibs"
        local deb package
        for deb in "$archives"/*.deb; do
            package=$(dpkg-deb --field "$deb" Package)
            mkdir -p "$shlibs/$package"
            dpkg-deb --control "$deb" "$shlibs/$package/DEBIAN"
            if [ ! -f "$shlibs/$package/DEBIAN/shlibs" ] && [ ! -f "$shlibs/$package/DEBIAN/symbols" ]; then
                rm -rf "${shlibs:?}/$package"
                continue
            fi
            dpkg-deb --fsys-tarfile "$deb" |
                tar -x -C "$shlibs/$package" --wildcards '*/lib/aarch64-linux-gnu/*.so*' 2>/dev/null || true
        done
        cp "$sysroot/.complete" "$shlibs/.complete"
    fi
    ARM64_SHLIBS_DIRS=
    local dir
    for dir in "$shlibs"/*/usr/lib/aarch64-linux-gnu "$shlibs"/*/lib/aarch64-linux-gnu; do
        [ -d "$dir" ] && ARM64_SHLIBS_DIRS+="${ARM64_SHLIBS_DIRS:+;}$dir"
    done

    # As scripts/cross-arm64.sh configures its full build: pkg-config and CMake read the
    # sysroot, Qt's build tools (moc, uic, rcc) are the machine's own.
    export PKG_CONFIG_LIBDIR="$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig"
    export PKG_CONFIG_SYSROOT_DIR="$sysroot"
    ARM64_CMAKE_ARGS=(
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake"
        -DORBITVIEW_CROSS_ROOTS="$sysroot;$sysroot/usr"
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    )
    ARM64_LINK_FLAGS="-Wl,-rpath-link,$sysroot/usr/lib/aarch64-linux-gnu:$sysroot/lib/aarch64-linux-gnu"
}

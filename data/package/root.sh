# A clean Debian root for a check that installs packages with apt: a copy of the bare root of
# scripts/debian-root.sh for this machine's release, made as the check begins and removed as it
# ends, so that the machine's own dpkg and apt (and their lock) are never used. Sourced after
# common.sh, not run.
# shellcheck shell=bash
# shellcheck disable=SC2154 # source_dir and work: common.sh and the check that sources it

source "$source_dir/scripts/lib/release.sh"
source "$source_dir/scripts/lib/clean-root.sh"
release=$(debian_release)
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# The bare root is root's, in root's cache (scripts/debian-root.sh runs itself through sudo):
# looked at as root too.
bare=$("$source_dir/scripts/debian-root.sh" "$release" --bare-root >"$work/bare-root.log" 2>&1 &&
       tail -n 1 "$work/bare-root.log")
if [ -z "$bare" ] || ! "${sudo[@]}" test -f "$bare/.made"; then
    tail -n 20 "$work/bare-root.log" >&2
    echo "FAIL: no bare Debian $release root (scripts/debian-root.sh $release --bare-root)" >&2
    exit 1
fi
cache=$(dirname "$bare")
# The downloaded packages are kept by what they are for: the arm64 packages' build and start
# share theirs (the default, with ./scripts/package --arm64), the autopkgtest has its own, so
# that neither waits for the other.
apt_cache=${apt_cache:-package}
root=$work/root
# The root's files are root's: removed by root, once the mounts in it have ended with their
# namespace (--one-file-system: never below a mount that is still there).
cleanups+=('"${sudo[@]}" rm -rf --one-file-system "$root"')

# The mounts in the copy are made in a mount namespace of their own, private, so that they end
# with it and reach no other. Where / is no mount point of its own (a chroot, as the tests of
# ./scripts/test --debian 13 run in), unshare cannot make it private: there the mounts around
# must be private already, which findmnt shows, and are kept as they are.
propagation=private
if ! "${sudo[@]}" unshare --mount --propagation private true 2>/dev/null; then
    propagation=$(findmnt --noheadings --output PROPAGATION --target "$work" 2>/dev/null)
    if [ "$propagation" != private ]; then
        echo "FAIL: no private mount namespace can be made here, and the mount of $work is '$propagation'" >&2
        exit 1
    fi
    propagation=unchanged
fi

# in_clean_root SCRIPT [ARGS...]: runs the bash SCRIPT as root in a mount namespace of its own,
# where $root is the fresh copy, with /proc, /dev, a /tmp of its own, the host's name service,
# and at /var/cache/apt/archives the packages downloaded before
# (~/.cache/orbitview/debian-N-$apt_cache-apt, one root at a time). SCRIPT sees $root and its
# ARGS as "$@", DISPLAY, and in_root (in_root_copy of scripts/lib/clean-root.sh).
in_clean_root() {
    local script=$1 archives=$cache/debian-$release-$apt_cache-apt
    shift
    "${sudo[@]}" mkdir -p "$archives/partial"
    in_root_copy --sudo --env DISPLAY="${DISPLAY:-}" --lock "$cache/debian-$release-$apt_cache.lock" \
        --copy-of "$bare" --propagation "$propagation" "$root" "$archives" "$script" "$@"
}

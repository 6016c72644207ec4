#!/usr/bin/env bash
# Runs the whole test suite on another Debian release, as a new user of that release would:
# in a root made with debootstrap, a fresh clone of this tree, ./scripts/test as a user with
# sudo, which installs what it needs there itself.
#
#   scripts/debian-root.sh RELEASE [TEST_ARGS...]     (./scripts/test --debian RELEASE calls it)
#   scripts/debian-root.sh RELEASE --bare-root        makes or renews the bare root only; its
#                                                     path is the last line printed
#
# RELEASE is a Debian release by number or code name: 12 or bookworm, 13 or trixie, unstable or
# sid, and 14 or forky for testing. TEST_ARGS go to ./scripts/test inside.
#
# The bare root (debootstrap's minbase with git, sudo and ca-certificates, and a user "builder"
# with sudo) is kept in ORBITVIEW_CACHE (default ~/.cache/orbitview), outside every clone, so that
# later runs and fresh clones reuse it; it is made anew when it is a week old. Every run copies
# it, so each starts from the bare root; the packages that apt downloads there are kept in the
# cache too. The copy is removed afterwards unless ORBITVIEW_KEEP_ROOT=1.
#
# The root has its own processes (a PID namespace: nothing started inside outlives the run), its
# own mounts and /tmp, and the host's network, for apt. It shares the host's abstract socket
# namespace, where X servers listen too: no display of the host's is passed in, and the X servers
# started inside take display numbers that nothing on the host uses (scripts/lib/display.sh).
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"
source "$(dirname "$0")/lib/clean-root.sh"

name=${1:-}
[ $# -gt 0 ] && shift
if ! named=$(debian_release_named "$name"); then
    echo "usage: $0 RELEASE [TEST_ARGS...]: the Debian release to run the tests on, one of $DEBIAN_RELEASE_NAMES" >&2
    exit 2
fi
# release: the token of scripts/packages.txt (12, 13, unstable); codename: the suite.
read -r release codename <<<"$named"
# One bare root a suite: testing's apart from unstable's.
key=$release
[ "$codename" = forky ] && key=forky
if [ "$(id -u)" -ne 0 ]; then
    # debootstrap, chroot and the namespaces need root; sudo runs this script again as root.
    exec sudo --preserve-env=ORBITVIEW_CACHE,ORBITVIEW_KEEP_ROOT "$0" "$name" "$@"
fi

install_packages debootstrap git

cache=${ORBITVIEW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orbitview}
bare=$cache/debian-$key
archives=$cache/debian-$key-apt
mkdir -p "$cache" "$archives"
exec 9>"$cache/debian-$key.lock"
flock 9 # one run a release at a time: they share the bare root and the package cache

# The host's Debian mirrors (its apt sources), for the release and for its security updates.
host_codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror_of() {
    apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
        awk -v r="$1" '$1 == r { print $2; exit }'
}
mirror=$(mirror_of "$host_codename")
security=$(mirror_of "$host_codename-security")
mirror=${mirror:-http://deb.debian.org/debian/}
security=${security:-http://deb.debian.org/debian-security/}

make_bare_root() {
    local new=$bare.new
    rm -rf "$new"
    echo "== Debian $release ($codename): a new root from $mirror"
    debootstrap --variant=minbase --include=git,sudo,ca-certificates "$codename" "$new" \
        "$mirror" >"$cache/debian-$key.debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debian-$key.debootstrap.log" >&2
        echo "debootstrap of Debian $release failed; all of it in $cache/debian-$key.debootstrap.log" >&2
        return 1
    }
    if [ "$release" = unstable ]; then
        # Testing and unstable have no updates or security suites.
        echo "deb $mirror $codename main" >"$new/etc/apt/sources.list"
        # This machine's mirror is a copy of the archive whose Release files of testing and
        # unstable are past their Valid-Until (the archive renews them weekly, the copy does
        # not): apt in the root takes them all the same. A fact of the mirror, not of the release.
        echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/99release-valid-until"
    else
        cat >"$new/etc/apt/sources.list" <<EOF
deb $mirror $codename main
deb $mirror $codename-updates main
deb $security $codename-security main
EOF
    fi
    chroot "$new" useradd --create-home --shell /bin/bash builder
    echo 'builder ALL=(ALL) NOPASSWD:ALL' >"$new/etc/sudoers.d/builder"
    chmod 0440 "$new/etc/sudoers.d/builder"
    rm -rf "$bare"
    mv "$new" "$bare"
    touch "$bare/.made"
}
if [ ! -f "$bare/.made" ] || [ -n "$(find "$bare/.made" -mtime +6)" ]; then
    make_bare_root
fi
# The bare root alone, for those who copy it (the package's builds and tests, which never change
# it): its path is the last line printed.
if [ "${1:-}" = --bare-root ]; then
    echo "$bare"
    exit 0
fi

run_root=$(mktemp -d "$cache/debian-$key-run.XXXXXX")
remove_run_root() {
    if [ "${ORBITVIEW_KEEP_ROOT:-0}" = 1 ]; then
        echo "== The root of this run is kept in $run_root"
    else
        rm -rf --one-file-system "$run_root"
    fi
}
at_exit remove_run_root
copy_bare_root "$bare" "$run_root"

clone=/home/builder/orbitview
git clone --quiet --no-local "$ROOT" "$run_root$clone"
git -C "$ROOT" diff --quiet HEAD 2>/dev/null ||
    echo "== Only what is committed goes into Debian $release's clone ($(git -C "$ROOT" rev-parse --short HEAD))"
# What a new user does in the clone: the tests, then the viewer, which finds nothing left to
# install (without a display it shows its first frames on a virtual screen and ends).
cat >"$run_root/home/builder/as-a-new-user" <<EOF
#!/bin/bash
set -euo pipefail
cd $clone
./scripts/test "\$@"
echo "== ./scripts/run after ./scripts/test"
./scripts/run 2>&1 | tee /tmp/run.log
if grep -q '^Installing missing packages' /tmp/run.log; then
    echo "./scripts/run installed packages that ./scripts/test had installed already" >&2
    exit 1
fi
EOF
chroot "$run_root" chown -R builder:builder "$clone" /home/builder/as-a-new-user

echo "== Debian $release ($codename): ./scripts/test $* and ./scripts/run in a fresh clone, as a user with sudo"
start=$SECONDS
status=0
# The mounts are made inside a mount namespace of the run's own and end with it; a session's
# /sys, /dev/shm and /run, for the compositors and the program.
in_root_copy --system --pid "$run_root" "$archives" '
    as_builder HOME=/home/builder USER=builder LOGNAME=builder SHELL=/bin/bash \
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 ${CI:+CI=$CI} \
        bash /home/builder/as-a-new-user "$@"
' "$@" || status=$?
echo "== Debian $release: ended with status $status after $((SECONDS - start)) s"
exit "$status"

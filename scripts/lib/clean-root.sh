# shellcheck shell=bash
# Commands in a copy of a bare Debian root (scripts/debian-root.sh makes it): the copy, then a
# mount namespace of its own with the root's mounts, and chroot into it. Sourced, not run.

# copy_bare_root BARE ROOT: ROOT made a copy of the bare root BARE, with the host's name service
# and host name (which apt and sudo look up). As root.
copy_bare_root() {
    mkdir -p "$2"
    cp -a "$1/." "$2/"
    cp /etc/resolv.conf /etc/hosts "$2/etc/"
}

# in_root_copy [OPTION...] ROOT ARCHIVES SCRIPT [ARGS...]: runs the bash SCRIPT (set -euo
# pipefail) as root in a mount namespace of its own, where the copy ROOT of a bare root has
# /proc, /dev, a /tmp of its own and at /var/cache/apt/archives the folder ARCHIVES (the
# packages downloaded before); the mounts end with the namespace. SCRIPT sees $root and its
# ARGS as "$@", and two functions:
#   in_root COMMAND...       COMMAND as root in ROOT, with a clean environment (PATH, LANG,
#                            DEBIAN_FRONTEND=noninteractive)
#   as_builder NAME=VALUE... COMMAND...
#                            COMMAND as the root's user builder, with those variables alone
# OPTIONs:
#   --copy-of BARE      ROOT is made a copy of BARE first, inside the namespace (copy_bare_root)
#   --system            /sys, and a /dev/shm and /run of their own too, as a user's session has
#   --pid               a PID namespace of its own too: nothing started inside outlives SCRIPT
#   --propagation MODE  the mounts' propagation: private (the default) or unchanged (where /
#                       is no mount point of its own and cannot be made private)
#   --lock FILE         one at a time: flock FILE is held while it runs
#   --sudo              through sudo, for a caller that is not root
#   --env NAME=VALUE    that variable in SCRIPT's environment (through sudo too)
in_root_copy() {
    local bare="" system=0 namespaces=() propagation=private lock=() sudo=() env=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --copy-of) bare=$2; shift ;;
            --system) system=1 ;;
            --pid) namespaces=(--pid --fork --kill-child) ;;
            --propagation) propagation=$2; shift ;;
            --lock) lock=(flock "$2"); shift ;;
            --sudo) [ "$(id -u)" -eq 0 ] || sudo=(sudo) ;;
            --env) env+=("$2"); shift ;;
            *) break ;;
        esac
        shift
    done
    local root=$1 archives=$2 script=$3
    shift 3
    "${sudo[@]}" env "${env[@]}" "${lock[@]}" \
        unshare --mount "${namespaces[@]}" --propagation "$propagation" -- bash -euo pipefail -c "
            $(declare -f copy_bare_root)"'
            bare=$1 root=$2 archives=$3 system=$4 script=$5
            shift 5
            [ -z "$bare" ] || copy_bare_root "$bare" "$root"
            mount -t proc proc "$root/proc"
            [ "$system" = 0 ] || mount --rbind /sys "$root/sys"
            mount --rbind /dev "$root/dev"
            [ "$system" = 0 ] || mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
            mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
            [ "$system" = 0 ] || mount -t tmpfs -o mode=0755 tmpfs "$root/run"
            mount --bind "$archives" "$root/var/cache/apt/archives"
            in_root() {
                chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
                    DEBIAN_FRONTEND=noninteractive "$@"
            }
            as_builder() { chroot "$root" runuser -u builder -- env -i "$@"; }
            eval "$script"
        ' in-root-copy "$bare" "$root" "$archives" "$system" "$script" "$@"
}

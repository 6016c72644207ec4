# shellcheck shell=bash
# The Debian releases by name: this machine's, and one that a user names (12, 13, unstable, their
# code names). Sourced, not run.

# The Debian release of this machine as scripts/packages.txt names it: the major version of a
# stable release (12, 13), "unstable" for one without a number (testing and unstable, whose
# /etc/os-release has no VERSION_ID).
debian_release() {
    local version
    version=$(. /etc/os-release && echo "${VERSION_ID:-}")
    version=${version%%.*}
    if [[ "$version" =~ ^[0-9]+$ ]]; then echo "$version"; else echo unstable; fi
}

# debian_release_named NAME: the release token (12, 13, unstable) and the suite that debootstrap
# and apt name it by, on one line, for a release named by its number, its code name or "unstable";
# nothing, and status 1, for any other name. Testing (forky, 14) shares unstable's package names.
debian_release_named() {
    case "${1:-}" in
        12 | bookworm) echo "12 bookworm" ;;
        13 | trixie) echo "13 trixie" ;;
        unstable | sid) echo "unstable sid" ;;
        14 | forky | testing) echo "unstable forky" ;;
        *) return 1 ;;
    esac
}
# shellcheck disable=SC2034 # for the usage messages of the scripts that source this file
DEBIAN_RELEASE_NAMES="12, 13, unstable (or bookworm, trixie, sid; 14 and forky for testing)"

# shellcheck shell=bash
# The Debian packages of scripts/packages.txt: which of them a role wants on this machine's
# release, and installing those that are missing. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/base.sh"
source "$(dirname "${BASH_SOURCE[0]}")/release.sh"

# install_packages PACKAGE...: installs those that are not installed yet, with apt-get (as root,
# through sudo otherwise), after one look at dpkg's database for all of them. Another apt
# holding the lock is waited for (up to 15 minutes), not taken for a failure. apt's output goes
# to a log file (APT_LOG, default ~/.cache/orbitview/apt.log); what is printed is a line with
# the missing names and a line with how many packages came in, or where it failed, the end of
# the log. Every script that installs anything goes through it.
install_packages() {
    [ $# -gt 0 ] || return 0
    local missing=()
    # One query for all names (its gain: docs/testing.md, "The package list"). One line a
    # package that dpkg knows: its name and whether it is installed; a name that dpkg has never
    # seen gives no line (and a message on standard error).
    mapfile -t missing < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null |
        awk -v wanted="$*" '$2 == "installed" { have[$1] = 1 }
            END { n = split(wanted, names, " ")
                  for (i = 1; i <= n; i++) if (!(names[i] in have) && !seen[names[i]]++) print names[i] }')
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=() apt=(apt-get -o DPkg::Lock::Timeout=900) log=${APT_LOG:-}
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    if [ -z "$log" ]; then
        log=${XDG_CACHE_HOME:-$HOME/.cache}/orbitview/apt.log
        mkdir -p "$(dirname "$log")"
    fi
    local before start=$SECONDS
    before=$(dpkg-query -W -f='${db:Status-Status}\n' 2>/dev/null | grep -c '^installed$')
    if ! { "${sudo[@]}" "${apt[@]}" update -q &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -q \
            --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "apt-get could not install them; all of its output is in $log" >&2
        return 1
    fi
    local after
    after=$(dpkg-query -W -f='${db:Status-Status}\n' 2>/dev/null | grep -c '^installed$')
    echo "Installed ${#missing[@]} named and $((after - before - ${#missing[@]})) more that they" \
        "need, $((after - before)) packages in $((SECONDS - start)) s (apt's output: $log)"
}

# The roles of scripts/packages.txt that ./scripts/test installs; "cross" comes on top with
# its cross builds.
SUITE_ROLES=(build run no-display test package)

# wanted_packages [ROLE...]: the packages of scripts/packages.txt of those roles (by default
# SUITE_ROLES) for this machine's release, one a line. A line of the list names a package, and
# after it the releases that have it under that name where not all of them do; a "[ROLE]" line
# gives the role of the names after it.
wanted_packages() {
    [ $# -gt 0 ] || set -- "${SUITE_ROLES[@]}"
    local release
    release=$(debian_release)
    awk -v release="$release" -v roles=" $* " '
        { sub(/#.*/, "") }
        NF == 0 { next }
        $1 ~ /^\[.*\]$/ { role = substr($1, 2, length($1) - 2); known[role] = 1; next }
        index(roles, " " role " ") == 0 { next }
        NF == 1 { print $1; next }
        { for (i = 2; i <= NF; i++) if ($i == release) { print $1; next } }
        END {
            n = split(roles, asked, " ")
            for (i = 1; i <= n; i++) if (!(asked[i] in known)) {
                print "scripts/packages.txt has no role [" asked[i] "]" > "/dev/stderr"
                status = 1
            }
            exit status
        }
    ' "$ROOT/scripts/packages.txt"
}

# install_missing_packages [ROLE...]: installs what is missing of wanted_packages ROLE...
install_missing_packages() {
    local packages
    packages=$(wanted_packages "$@") || return 1
    # shellcheck disable=SC2086 # one package a word
    install_packages $packages
}

# install_cross_packages COMPILER...: installs what is missing of the role cross of
# scripts/packages.txt for the cross builds with those compilers (g++-TRIPLE): the compilers
# named, of the list's cross compilers, and everything else of the role (qemu, GoogleTest's
# sources, file). A compiler that the list does not name is an error.
install_cross_packages() {
    local list package wanted=() compiler
    list=$(wanted_packages cross) || return 1
    for compiler in "$@"; do
        if ! grep -qxF -- "$compiler" <<<"$list"; then
            echo "scripts/packages.txt names no $compiler under [cross]" >&2
            return 1
        fi
    done
    while IFS= read -r package; do
        case $package in
            g++-*) [[ " $* " == *" $package "* ]] || continue ;;
        esac
        wanted+=("$package")
    done <<<"$list"
    install_packages "${wanted[@]}"
}

# Shared set-up of ./scripts/test and ./scripts/run: missing packages, then the build in build/.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

# at_exit COMMAND: runs COMMAND when the script ends, after those given before it.
AT_EXIT=()
at_exit() {
    AT_EXIT+=("$1")
    trap 'for command in "${AT_EXIT[@]}"; do eval "$command"; done' EXIT
}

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
DEBIAN_RELEASE_NAMES="12, 13, unstable (or bookworm, trixie, sid; 14 and forky for testing)"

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

# configure_and_build [BUILD_DIR [ARGS...]]: configures BUILD_DIR with ARGS up to "--target"
# ("--preset NAME" of CMakePresets.json, "-DNAME=VALUE"), then builds it: "--target NAME..."
# only those targets, all of them without. A folder is configured again only where an option
# asked for (those of the preset, then those given) differs from its cache, or where it has not
# been configured yet; options not asked for stay as the folder has them.
configure_and_build() {
    local dir=${1:-$BUILD_DIR}
    [ $# -gt 0 ] && shift
    local configure=() build=()
    while [ $# -gt 0 ]; do
        if [ "$1" = "--target" ]; then
            build=("$@")
            break
        fi
        configure+=("$1")
        shift
    done
    if configure_needed "$dir" "${configure[@]}"; then
        configure "$dir" "${configure[@]}"
    fi
    cmake --build "$dir" --parallel "$(nproc)" "${build[@]}"
}

# configure BUILD_DIR [ARGS...]: CMake's configure step of the tree in BUILD_DIR with ARGS
# ("--preset NAME", "-DNAME=VALUE"). A folder that was configured from another source folder
# (cmake/cross/ before the cross builds took the tree's own CMakeLists.txt) is configured
# afresh, which CMake would otherwise refuse.
configure() {
    local dir=$1 fresh=()
    shift
    configured_from_elsewhere "$dir" && fresh=(--fresh)
    cmake -S "$ROOT" -B "$dir" -G Ninja "${fresh[@]}" "$@"
}

# configured_from_elsewhere BUILD_DIR: whether BUILD_DIR has a cache of another source folder.
configured_from_elsewhere() {
    local home
    home=$(grep -m 1 '^CMAKE_HOME_DIRECTORY:INTERNAL=' "$1/CMakeCache.txt" 2>/dev/null) || return 1
    [ "${home#*=}" != "$ROOT" ]
}

# configure_needed BUILD_DIR [ARGS...]: whether BUILD_DIR is not configured yet or its cache
# differs from an option of ARGS (as configure_and_build takes them).
configure_needed() {
    local dir=$1 preset= arg
    shift
    [ -f "$dir/build.ninja" ] && [ -f "$dir/CMakeCache.txt" ] || return 0
    configured_from_elsewhere "$dir" && return 0
    local asked=()
    while [ $# -gt 0 ]; do
        case "$1" in
            --preset) preset=$2; shift ;;
            --preset=*) preset=${1#--preset=} ;;
            -D?*=*) asked+=("${1#-D}") ;;
            -D) asked+=("$2"); shift ;;
        esac
        shift
    done
    if [ -n "$preset" ]; then
        local preset_options
        preset_options=$(cmake -DSOURCE_DIR="$ROOT" -DPRESET="$preset" \
            -P "$ROOT/cmake/PresetOptions.cmake" 2>&1) || {
            echo "$preset_options" >&2
            return 0
        }
        mapfile -t -O 0 asked < <(printf '%s\n' "$preset_options" && printf '%s\n' "${asked[@]}")
    fi
    # The last value asked for a name is the one CMake takes.
    local -A want=()
    local name cached
    for arg in "${asked[@]}"; do
        [ -n "$arg" ] || continue
        name=${arg%%=*}
        want[${name%%:*}]=${arg#*=}
    done
    for name in "${!want[@]}"; do
        cached=$(grep -m 1 "^$name\(:[A-Z]*\)\?=" "$dir/CMakeCache.txt") || return 0
        same_option_value "${cached#*=}" "${want[$name]}" || return 0
    done
    return 1
}

# same_option_value A B: whether two values of a cache variable are the same (ON and TRUE are).
same_option_value() {
    [ "$1" = "$2" ] && return 0
    local a b
    a=$(cmake_truth "$1") && b=$(cmake_truth "$2") && [ "$a" = "$b" ]
}

# cmake_truth VALUE: ON or OFF for one of CMake's boolean constants, fails for anything else.
cmake_truth() {
    case "${1^^}" in
        ON | YES | TRUE | Y | 1) echo ON ;;
        OFF | NO | FALSE | N | 0) echo OFF ;;
        *) return 1 ;;
    esac
}

# display_taken N: whether an X server has display :N, or its socket name: a lock file, a socket
# file, or an abstract socket, which a root made with debootstrap or a container shares with the
# host without sharing its /tmp.
display_taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] ||
        grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# The X screen that the display tests need: it holds the windows that they read off it, the
# largest kwin's of 1600x1400 (app/tests/kwin_test.cpp; each test checks its own, and says so).
TEST_SCREEN=1600x1400

# start_virtual_screen SIZE: starts Xvfb with one screen of SIZE (WIDTHxHEIGHTxDEPTH) on the
# first display number from :99 that no X server has, exports DISPLAY naming it, and stops it
# when the script ends. The server itself says that it has the number and takes clients
# (-displayfd), so that a server that another run starts on the same number at the same moment
# is never taken for this one; the next number is tried then.
start_virtual_screen() {
    local size=$1 n=99 attempt ready number pid
    ready=$(mktemp -d)
    mkfifo "$ready/fd"
    for attempt in 1 2 3 4 5 6 7 8; do
        while display_taken "$n"; do n=$((n + 1)); done
        # -noreset: a server whose last client leaves resets itself and meanwhile turns new
        # clients away, which a program started at that moment would take for no display.
        Xvfb ":$n" -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$ready/fd" \
            >/dev/null 2>"$ready/log" &
        pid=$!
        number=
        read -r -t 60 number <"$ready/fd" || true
        [ "$number" = "$n" ] && break
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        n=$((n + 1))
    done
    if [ "$number" != "$n" ]; then
        echo "No virtual X screen could be started (Xvfb, $attempt attempts); the last said:" >&2
        cat "$ready/log" >&2
        rm -rf "$ready"
        return 1
    fi
    rm -rf "$ready"
    at_exit "kill $pid 2>/dev/null || true"
    export DISPLAY=":$n"
}

# Starts a virtual X screen when there is no display, and stops it when the script ends.
# XVFB_SCREEN overrides the virtual screen's size and depth (default TEST_SCREEN at depth 24).
ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    start_virtual_screen "${XVFB_SCREEN:-${TEST_SCREEN}x24}"
}

# screen_size: the size of the default screen of the display in DISPLAY, WIDTHxHEIGHT; fails
# where it cannot be opened.
screen_size() {
    xwininfo -root 2>/dev/null | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { if (w == "" || h == "") exit 1; print w "x" h }'
}

# display_for_tests [--use-display]: the X display of the display tests, in DISPLAY. Without
# an argument a virtual X screen of their own (XVFB_SCREEN, default TEST_SCREEN at depth 24),
# whatever DISPLAY names: the windows, the pointer's moves and the keys of the tests stay off
# the user's desktop, and the user's own clicks and keys off the tests. With --use-display the
# display in DISPLAY, once its screen is found to be at least TEST_SCREEN; it fails, saying
# why, where there is none or it is smaller. Either way the tests get an X display alone: no
# Wayland display, session type or Qt platform of a desktop's, on which windows of the tests
# would show natively.
display_for_tests() {
    unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE QT_QPA_PLATFORM
    if [ "${1:-}" != --use-display ]; then
        start_virtual_screen "${XVFB_SCREEN:-${TEST_SCREEN}x24}"
        return
    fi
    if [ -z "${DISPLAY:-}" ]; then
        echo "--use-display: DISPLAY names no X display to run the display tests on" >&2
        return 1
    fi
    local size
    if ! size=$(screen_size); then
        echo "--use-display: the X display DISPLAY=$DISPLAY cannot be opened" >&2
        return 1
    fi
    local need_w=${TEST_SCREEN%x*} need_h=${TEST_SCREEN#*x}
    if [ "${size%x*}" -lt "$need_w" ] || [ "${size#*x}" -lt "$need_h" ]; then
        echo "--use-display: the display tests need an X screen of at least $TEST_SCREEN;" \
            "the screen of DISPLAY=$DISPLAY is $size. Without --use-display they run on a" \
            "virtual screen of their own of that size." >&2
        return 1
    fi
    echo "== The display tests on DISPLAY=$DISPLAY ($size): they move its pointer and send" \
        "keys to the window that has the focus; leave it alone until they are over"
}

# Fails, naming the files, where the tree's C and C++ sources are not formatted as .clang-format
# says (Debian's clang-format, package clang-format).
check_format() {
    local unformatted=()
    while IFS= read -r file; do
        clang-format --dry-run --Werror "$ROOT/$file" >/dev/null 2>&1 || unformatted+=("$file")
    done < <(git -C "$ROOT" ls-files '*.cpp' '*.h' '*.c')
    [ ${#unformatted[@]} -eq 0 ] && return 0
    echo "Not formatted as .clang-format says (clang-format -i FILE... mends them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    return 1
}

# start_busy_loops N: N processes that keep the processors busy beside the tests, as other
# builds on a shared machine do; each ends by itself after BUSY_SECONDS (default 3 hours), and
# all of them end with the script.
start_busy_loops() {
    local n=$1 i
    BUSY_PIDS=()
    for ((i = 0; i < n; i++)); do
        timeout "${BUSY_SECONDS:-10800}" sh -c 'while :; do :; done' &
        BUSY_PIDS+=($!)
    done
    at_exit 'kill "${BUSY_PIDS[@]}" 2>/dev/null || true'
    echo "== $n busy loops beside the tests"
}

# Fails where clang-tidy (the checks of .clang-tidy; Debian's clang-tidy) finds a fault in the
# project's own sources or in the project's headers they include, and prints the findings. It
# reads the compile commands of the build in $1 (compile_commands.json), runs a clang-tidy a
# core in parallel, and skips a tree that was clean before with the same sources, headers,
# .clang-tidy and compile commands (the stamp $1/clang-tidy.stamp).
check_tidy() {
    local dir=${1:-$BUILD_DIR}
    local stamp="$dir/clang-tidy.stamp" log="$dir/clang-tidy.log" root sum start
    root=$(printf '%s' "$ROOT" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
    local folders="^$root/(app|bench|form|orbit|render|testsupport)/"
    sum=$({
        clang-tidy --version
        cat "$ROOT/.clang-tidy" "$dir/compile_commands.json"
        git -C "$ROOT" ls-files -co --exclude-standard '*.cpp' '*.h' '*.c' |
            (cd "$ROOT" && xargs -d '\n' cat)
    } | sha256sum)
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sum" ]; then
        echo "clang-tidy: clean, nothing changed since its last run"
        return 0
    fi
    rm -f "$stamp"
    start=$SECONDS
    # GCC's own headers after clang's (quadmath.h is among them, not among clang's).
    local status=0
    run-clang-tidy -p "$dir" -j "$(nproc)" -quiet -header-filter "$folders.*\\.h\$" \
        -extra-arg="-idirafter$(c++ -print-file-name=include)" "$folders.*\\.(c|cpp)\$" \
        >"$log.raw" 2>&1 || status=$?
    sed 's/\x1b\[[0-9;]*m//g' "$log.raw" >"$log" && rm -f "$log.raw"
    if [ "$status" -ne 0 ]; then
        # The findings without the command lines and counts that run-clang-tidy prints.
        grep -vE '^(/usr/bin/)?clang-tidy(-[0-9]+)? |^[0-9]+ warnings? (and [0-9]+ errors? )?generated|^Suppressed [0-9]+ warnings|^Use -header-filter|^Running clang-tidy' \
            "$log" >&2 || true
        echo "clang-tidy found the faults above (.clang-tidy; docs/contributing.md); all of it in $log" >&2
        return 1
    fi
    echo "$sum" >"$stamp"
    echo "clang-tidy: clean ($((SECONDS - start)) s)"
}

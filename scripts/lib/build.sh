# shellcheck shell=bash
# CMake's configure and build steps of a build folder, configured again only where the options
# asked for (a configure preset of CMakePresets.json, -D options) differ from its cache. Sourced,
# not run.

source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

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
    local dir=$1 preset="" arg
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

# shellcheck shell=bash
# The tree's folders (ROOT, BUILD_DIR) and at_exit, the clean-up when a script ends: what every
# file of scripts/lib/ takes for granted. Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

# at_exit COMMAND: runs COMMAND when the script ends, after those given before it. Sourcing this
# file again keeps the commands given so far.
[ -n "${AT_EXIT+set}" ] || AT_EXIT=()
at_exit() {
    AT_EXIT+=("$1")
    # shellcheck disable=SC2154 # command is the loop's own variable, set when the trap runs
    trap 'for command in "${AT_EXIT[@]}"; do eval "$command"; done' EXIT
}

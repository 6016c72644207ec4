# shellcheck shell=bash
# Busy loops that keep the processors busy beside the tests, as other work on a shared machine
# does. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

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

# shellcheck shell=bash
# The verdicts of a table of cases in scripts/tests/: each case passes or fails with its reason,
# and the script fails where one did. Sourced, not run.

failures=0
# verdict NAME [REASON]: the case NAME passed where REASON is empty, failed for REASON otherwise.
verdict() {
    if [ -z "${2:-}" ]; then
        echo "passed: $1"
    else
        echo "FAILED: $1: $2" >&2
        failures=$((failures + 1))
    fi
}

# Shared by the install and package checks: failures counted with their reasons, and the tools
# a check needs. Sourced, not run.
# shellcheck shell=bash
# shellcheck disable=SC2034 # missing is read by the checks that source it

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# need_tool TOOL PACKAGE: notes a missing tool with the Debian package that has it; the check
# then ends with "[ "$missing" -eq 0 ] || exit 1" once all its tools are named.
missing=0
need_tool() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "FAIL: $1 is not installed (Debian package $2); the check needs it" >&2
        missing=1
    fi
}

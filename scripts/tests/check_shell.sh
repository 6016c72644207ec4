#!/usr/bin/env bash
# The shell scripts' check of ./scripts/test (check_shell of scripts/lib/lint.sh) against scratch
# trees of one file each (and a clean script): a finding of severity warning or error fails it and is printed, in a
# script named *.sh or found by its first line alone; a finding that is meant (a disable
# directive with its reason), one below warning, a file of another language and an ignored
# file leave it clean.
#
#   check_shell.sh SCRATCH_DIR
set -euo pipefail
source "$(dirname "$0")/../lib/lint.sh"
source "$(dirname "$0")/verdict.sh"
scratch=${1:?usage: $0 SCRATCH_DIR}

# name | the file's path in the tree | its text (printf %b) | status wanted | words of its output
cases=(
    "a warning in a .sh file|scripts/lib/tool.sh|#!/bin/sh\\necho \"\$never_set\"\\n|1|SC2154"
    "an error in a script named by its first line alone|scripts/tool|#!/usr/bin/env bash\\nfor f in \$(ls); do echo \"\$f\"; done\\n|1|SC2045"
    "a finding that is meant, with its reason|scripts/tool.sh|#!/bin/bash\\n# shellcheck disable=SC2154 # the caller sets it\\necho \"\$never_set\"\\n|0|shellcheck: clean"
    "a finding below warning|scripts/tool.sh|#!/bin/bash\\necho \$1\\n|0|shellcheck: clean"
    "a Python script|scripts/tool|#!/usr/bin/python3\\ndef main(): print(\"\$x\")\\n|0|shellcheck: clean"
    "a script in an ignored build folder|build/tool.sh|#!/bin/sh\\necho \"\$never_set\"\\n|0|shellcheck: clean"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name path text want words <<<"$row"
    ROOT=$scratch/tree
    rm -rf "$ROOT"
    mkdir -p "$ROOT/$(dirname "$path")"
    git init -q "$ROOT"
    echo /build/ >"$ROOT/.gitignore"
    # Beside it a clean script, so that shellcheck runs where the file is not taken.
    printf '#!/bin/sh\necho "$0"\n' >"$ROOT/clean.sh"
    # shellcheck disable=SC2059 # the row's text is the format: its \n are the file's lines
    printf "$text" >"$ROOT/$path"
    status=0
    out=$(check_shell 2>&1) || status=$?
    reason=""
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$words" <<<"$out"; then
        reason="status $status (wanted $want), said: $out"
    fi
    verdict "$name" "$reason"
done
rm -rf "$scratch"
[ "$failures" -eq 0 ]

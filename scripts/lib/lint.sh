# shellcheck shell=bash
# The tree's static checks: the C and C++ sources' format (clang-format), clang-tidy's checks
# of them, and shellcheck's of the shell scripts. Each fails where it finds something, and
# prints the findings. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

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

# shell_files: the tree's shell scripts, one a line, as paths in the tree: the files that git
# knows (committed, changed or new, not ignored) named *.sh or whose first line runs sh or bash.
shell_files() {
    local file
    git -C "$ROOT" ls-files -co --exclude-standard | while IFS= read -r file; do
        [ -f "$ROOT/$file" ] || continue
        case $file in
            *.sh) echo "$file" ;;
            *) head -n 1 "$ROOT/$file" | grep -qE '^#!.*[/ ](ba|da)?sh([[:space:]]|$)' &&
                echo "$file" ;;
        esac
    done
}

# Fails where shellcheck (Debian's shellcheck) finds a fault of severity warning or error in
# the tree's shell scripts (shell_files), and prints the findings. Sourced files are followed
# from the scripts that source them. A finding that is meant stays quiet with a
# "# shellcheck disable=SCxxxx # reason" on its line or the line before.
check_shell() {
    local files=() findings
    mapfile -t files < <(shell_files)
    if [ ${#files[@]} -eq 0 ] || findings=$(cd "$ROOT" && shellcheck --severity=warning --external-sources \
        --source-path=SCRIPTDIR "${files[@]}" 2>&1); then
        echo "shellcheck: clean"
        return 0
    fi
    printf '%s\n' "$findings" >&2
    echo "shellcheck found the faults above in the tree's shell scripts (a finding that is meant:" \
        "'# shellcheck disable=SCxxxx # why' on its line or the line before)" >&2
    return 1
}

#!/usr/bin/env bash
# Every configure preset of CMakePresets.json configures a copy of the tree as a fresh clone
# has it (the files git knows, no build folders), each in a scratch folder of its own, where
# its tools are there: a cross preset needs its cross compiler and the target's GoogleTest (and
# for arm64 render/ and the program, the sysroot) that scripts/cross.sh and
# scripts/cross-arm64.sh put into this tree's build folders; it is skipped, and named so,
# without them.
#
#   presets.sh SCRATCH_DIR
set -euo pipefail
source "$(dirname "$0")/../lib/base.sh"
scratch=${1:?usage: $0 SCRATCH_DIR}
rm -rf "$scratch"
mkdir -p "$scratch/src"
(cd "$ROOT" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null --files-from=- --create --file=-) | tar -x -C "$scratch/src"

mapfile -t presets < <(cd "$scratch/src" && cmake --list-presets=configure |
    sed -n 's/^ *"\([^"]*\)".*/\1/p')
if [ ${#presets[@]} -eq 0 ]; then
    echo "FAILED: cmake --list-presets lists no configure preset" >&2
    exit 1
fi

# Every configure preset that a script of scripts/ configures with ("--preset NAME" outside its
# comments; one made of a variable, such as cross-$arch, left out) is one of them.
unknown=()
while IFS= read -r name; do
    [[ " ${presets[*]} " == *" $name "* ]] || unknown+=("$name")
done < <(grep -rh -- '--preset' "$ROOT/scripts" | grep -v '^[[:space:]]*#' |
    grep -oE -- '--preset[ =]"?[A-Za-z0-9_$-]+' | sed -E 's/^--preset[ =]"?//' | grep -vF '$' |
    sort -u)
if [ ${#unknown[@]} -gt 0 ]; then
    echo "FAILED: the scripts configure with presets that CMakePresets.json lacks: ${unknown[*]}" >&2
    exit 1
fi

# preset_option PRESET NAME: the value that PRESET gives NAME, its paths in this tree.
preset_option() {
    cmake -DSOURCE_DIR="$ROOT" -DPRESET="$1" -P "$ROOT/cmake/PresetOptions.cmake" 2>&1 |
        sed -n "s/^$2=//p"
}

failed=()
skipped=()
configured=()
for preset in "${presets[@]}"; do
    extra=()
    toolchain=$(preset_option "$preset" CMAKE_TOOLCHAIN_FILE)
    if [ -n "$toolchain" ]; then
        triple=$(basename "$toolchain" .cmake)
        if ! command -v "$triple-g++" >/dev/null; then
            skipped+=("$preset (no $triple-g++)")
            continue
        fi
        roots=$(preset_option "$preset" ORBITVIEW_CROSS_ROOTS)
        absent=""
        IFS=';' read -r -a dirs <<<"$roots"
        for dir in "${dirs[@]}"; do
            [ -d "$dir" ] || absent=$dir
        done
        if [ -n "$absent" ]; then
            skipped+=("$preset (no ${absent#"$ROOT"/}: scripts/cross.sh or scripts/cross-arm64.sh makes it)")
            continue
        fi
        extra=("-DORBITVIEW_CROSS_ROOTS=$roots")
    fi
    log="$scratch/$preset.log"
    if (cd "$scratch/src" && cmake --preset "$preset" -B "$scratch/$preset" "${extra[@]}") \
        >"$log" 2>&1; then
        configured+=("$preset")
        rm -rf "${scratch:?}/$preset"
    else
        echo "FAILED: cmake --preset $preset in a fresh copy of the tree:" >&2
        tail -n 30 "$log" >&2
        failed+=("$preset")
    fi
done
echo "configured: ${configured[*]}"
[ ${#skipped[@]} -eq 0 ] || printf 'skipped: %s\n' "${skipped[@]}"
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
rm -rf "$scratch"

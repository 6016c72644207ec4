#!/usr/bin/env bash
# The build set-up of scripts/lib/build.sh against a scratch build folder: configure_and_build
# configures a folder again where the options asked for differ from those it was configured
# with, and leaves it alone where they are the same.
#
#   configure_and_build.sh SCRATCH_DIR
#
# Each case asks for the options of its row (-D options, a configure preset of
# CMakePresets.json), in order, in one folder; after the second call the folder must have the
# targets of bench/ or not, and that call's configure step must have run or not.
set -euo pipefail
source "$(dirname "$0")/../lib/build.sh"
source "$(dirname "$0")/verdict.sh"
scratch=${1:?usage: $0 SCRATCH_DIR}

# A target that ORBITVIEW_BENCHMARK=ON alone brings.
bench_target=orbit_benchmarks

# The whole list first: grep -q ends at the first match, and the build tool writing the rest of
# a long list into the closed pipe dies of SIGPIPE ("build tool execution failed"), which
# pipefail took for no such target (CMake 4.3 with Ninja, on Debian unstable).
has_bench_target() {
    local targets
    targets=$(cmake --build "$1" --target help)
    grep -q "^$bench_target:" <<<"$targets"
}

# name | options of the first call | options of the second call | bench target after | configured again
cases=(
    "benchmark asked for after a plain build|-|-DORBITVIEW_BENCHMARK=ON|yes|yes"
    "benchmark turned off again|-DORBITVIEW_BENCHMARK=ON|-DORBITVIEW_BENCHMARK=OFF|no|yes"
    "the same options twice|-DORBITVIEW_BENCHMARK=ON|-DORBITVIEW_BENCHMARK=ON|yes|no"
    "nothing asked after the benchmark|-DORBITVIEW_BENCHMARK=ON|-|yes|no"
    "a preset's options after a plain build|-|--preset benchmark|yes|yes"
    "the same preset twice|--preset benchmark|--preset benchmark|yes|no"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name first second want_bench want_configure <<<"$row"
    dir="$scratch/case"
    rm -rf "$dir"
    args=()
    [ "$first" = - ] || read -r -a args <<<"$first"
    configure_and_build "$dir" "${args[@]}" --target help >/dev/null
    args=()
    [ "$second" = - ] || read -r -a args <<<"$second"
    log=$(configure_and_build "$dir" "${args[@]}" --target help)
    got_bench=no
    has_bench_target "$dir" && got_bench=yes
    got_configure=no
    grep -q '^-- Configuring done' <<<"$log" && got_configure=yes
    reason=""
    if [ "$got_bench" != "$want_bench" ] || [ "$got_configure" != "$want_configure" ]; then
        reason="$bench_target there: $got_bench (wanted $want_bench), configured again:"
        reason+=" $got_configure (wanted $want_configure)"
    fi
    verdict "$name" "$reason"
done
rm -rf "$scratch"
[ "$failures" -eq 0 ]

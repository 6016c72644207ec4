#!/usr/bin/env bash
# The display that ./scripts/test gives the display tests (display_for_tests of scripts/lib/display.sh),
# run from a session whose display is a small X screen: an Xvfb of 1024x768 of this test's own
# stands for a user's desktop, its server logging every client that connects (-audit).
#
# - Two display tests pass on the display set up there: weston's window at scale 2
#   (1400x1360, larger than that desktop) with a drag sent through XTEST, and the view through
#   a change of the desktop's scale under an XSETTINGS manager of the test's own (the form at
#   twice the scale, 1040x840); the desktop sees no client connect all the while, and nothing
#   of the tests is left running on it.
# - With --use-display the set-up takes the display in DISPLAY only where its screen is large
#   enough, and says which size it needs and which it found otherwise.
# - Run on the small screen directly, as CTest in a build folder runs it, a test whose windows
#   do not fit says so before it starts anything.
#
#   display_for_tests.sh WAYLAND_TEST X11_SCALE_TEST    (the two test programs)
set -euo pipefail
source "$(dirname "$0")/../lib/display.sh"
wayland_test=${1:?usage: $0 WAYLAND_TEST X11_SCALE_TEST}
x11_scale_test=${2:?usage: $0 WAYLAND_TEST X11_SCALE_TEST}

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# screen NAME SIZE: an Xvfb of that size (WIDTHxHEIGHT) on a display number it picks itself,
# logging its clients to $work/NAME.log; its display in $work/NAME.display. Stopped at the end.
screen() {
    mkfifo "$work/$1.ready"
    Xvfb -displayfd 3 -screen 0 "${2}x24" -nolisten tcp -noreset -audit 4 \
        3>"$work/$1.ready" 2>"$work/$1.log" &
    at_exit "kill $! 2>/dev/null || true"
    local number
    read -r -t 30 number <"$work/$1.ready" || {
        echo "Xvfb for $1 did not start: $(cat "$work/$1.log")" >&2
        exit 1
    }
    echo ":$number" >"$work/$1.display"
}
# connections NAME: how many clients connected to that screen so far.
connections() { grep -c 'client [0-9]* connected' "$work/$1.log" || true; }

# as_the_test_command DISPLAY SETUP_ARG COMMAND...: in a shell of its own, as ./scripts/test
# runs its display tests: DISPLAY as given (none where it is ""), display_for_tests with
# SETUP_ARG (none where it is ""), then COMMAND; its output in $work/out.
as_the_test_command() {
    local environment=(-u DISPLAY)
    [ -z "$1" ] || environment=("DISPLAY=$1")
    env "${environment[@]}" bash -c \
        'source "$1"; display_for_tests ${2:+"$2"} || exit; shift 2; "$@"' \
        bash "$ROOT/scripts/lib/display.sh" "$2" "${@:3}" >"$work/out" 2>&1
}

screen desktop 1024x768
desktop=$(cat "$work/desktop.display")

# 1. The display tests on the display of their own, from the small desktop.
if as_the_test_command "$desktop" "" sh -c '
    ORBITVIEW_WESTON_SCALE=2 ORBITVIEW_WESTON_XWAYLAND=0 "$1" \
        --gtest_filter=WaylandTest.LeftDragOfTwentyFiveTurnsTheCameraTo2_5 &&
    "$2"' sh "$wayland_test" "$x11_scale_test"; then
    if [ "$(grep -c '^\[  PASSED  \] [1-9]' "$work/out")" -ne 2 ]; then
        fail "the two programs did not each pass a case: $(cat "$work/out")"
    else
        echo "passed: the display tests on a display of their own"
    fi
else
    fail "the display tests from a desktop of 1024x768:"
    cat "$work/out" >&2
fi
if [ "$(connections desktop)" -ne 0 ]; then
    fail "$(connections desktop) clients connected to the desktop $desktop meanwhile:"
    grep 'connected' "$work/desktop.log" >&2
else
    echo "passed: no client connected to the desktop meanwhile"
fi

# 2. --use-display: the size checked first. Each row: the screen (a name of screen above, or
# "none" for no DISPLAY), the status wanted, words that its output must hold.
screen large "$TEST_SCREEN"
# screen | status | words
cases=(
    "desktop|1|at least $TEST_SCREEN; the screen of DISPLAY=$desktop is 1024x768"
    "none|1|--use-display: DISPLAY names no X display"
    "large|0|The display tests on DISPLAY=$(cat "$work/large.display") ($TEST_SCREEN)"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name want words <<<"$row"
    display=
    [ "$name" = none ] || display=$(cat "$work/$name.display")
    status=0
    # The display the tests would use: the one named, unchanged.
    as_the_test_command "$display" --use-display sh -c 'echo "tests on DISPLAY=$DISPLAY"' ||
        status=$?
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$words" "$work/out"; then
        fail "--use-display on $name: status $status (wanted $want), said: $(cat "$work/out")"
    elif [ "$want" -eq 0 ] && ! grep -qxF "tests on DISPLAY=$display" "$work/out"; then
        fail "--use-display on $name: the tests were given another display: $(cat "$work/out")"
    else
        echo "passed: --use-display on $name"
    fi
done

# 3. A test run on the small screen directly names the size it needs and the size it found.
status=0
DISPLAY=$desktop ORBITVIEW_WESTON_SCALE=2 "$wayland_test" >"$work/out" 2>&1 || status=$?
if [ "$status" -eq 0 ] ||
    ! grep -qF "weston's window needs an X screen of at least 1400x1360 pixels; the screen of $desktop is 1024x768" "$work/out"; then
    fail "a weston test on the desktop of 1024x768: status $status, said: $(cat "$work/out")"
else
    echo "passed: a test on a screen too small for it says so"
fi

[ "$failures" -eq 0 ]

# shellcheck shell=bash
# The X display of the display tests and of the viewer where there is none: a virtual X screen
# (Xvfb) of its own, or the user's display once it is found large enough. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# display_taken N: whether an X server has display :N, or its socket name: a lock file, a socket
# file, or an abstract socket, which a root made with debootstrap or a container shares with the
# host without sharing its /tmp.
display_taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] ||
        grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# The X screen that the display tests need: it holds the windows that they read off it, the
# largest kwin's of 1600x1400 (app/tests/kwin_test.cpp; each test checks its own, and says so).
TEST_SCREEN=1600x1400

# start_virtual_screen SIZE: starts Xvfb with one screen of SIZE (WIDTHxHEIGHTxDEPTH) on the
# first display number from :99 that no X server has, exports DISPLAY naming it, and stops it
# when the script ends. The server itself says that it has the number and takes clients
# (-displayfd), so that a server that another run starts on the same number at the same moment
# is never taken for this one; the next number is tried then.
start_virtual_screen() {
    local size=$1 n=99 attempt ready number pid
    ready=$(mktemp -d)
    mkfifo "$ready/fd"
    for attempt in 1 2 3 4 5 6 7 8; do
        while display_taken "$n"; do n=$((n + 1)); done
        # -noreset: a server whose last client leaves resets itself and meanwhile turns new
        # clients away, which a program started at that moment would take for no display.
        Xvfb ":$n" -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$ready/fd" \
            >/dev/null 2>"$ready/log" &
        pid=$!
        number=
        read -r -t 60 number <"$ready/fd" || true
        [ "$number" = "$n" ] && break
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        n=$((n + 1))
    done
    if [ "$number" != "$n" ]; then
        echo "No virtual X screen could be started (Xvfb, $attempt attempts); the last said:" >&2
        cat "$ready/log" >&2
        rm -rf "$ready"
        return 1
    fi
    rm -rf "$ready"
    at_exit "kill $pid 2>/dev/null || true"
    export DISPLAY=":$n"
}

# Starts a virtual X screen when there is no display, and stops it when the script ends.
# XVFB_SCREEN overrides the virtual screen's size and depth (default TEST_SCREEN at depth 24).
ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    start_virtual_screen "${XVFB_SCREEN:-${TEST_SCREEN}x24}"
}

# screen_size: the size of the default screen of the display in DISPLAY, WIDTHxHEIGHT; fails
# where it cannot be opened.
screen_size() {
    xwininfo -root 2>/dev/null | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { if (w == "" || h == "") exit 1; print w "x" h }'
}

# display_for_tests [--use-display]: the X display of the display tests, in DISPLAY. Without
# an argument a virtual X screen of their own (XVFB_SCREEN, default TEST_SCREEN at depth 24),
# whatever DISPLAY names: the windows, the pointer's moves and the keys of the tests stay off
# the user's desktop, and the user's own clicks and keys off the tests. With --use-display the
# display in DISPLAY, once its screen is found to be at least TEST_SCREEN; it fails, saying
# why, where there is none or it is smaller. Either way the tests get an X display alone: no
# Wayland display, session type or Qt platform of a desktop's, on which windows of the tests
# would show natively.
display_for_tests() {
    unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE QT_QPA_PLATFORM
    if [ "${1:-}" != --use-display ]; then
        start_virtual_screen "${XVFB_SCREEN:-${TEST_SCREEN}x24}"
        return
    fi
    if [ -z "${DISPLAY:-}" ]; then
        echo "--use-display: DISPLAY names no X display to run the display tests on" >&2
        return 1
    fi
    local size
    if ! size=$(screen_size); then
        echo "--use-display: the X display DISPLAY=$DISPLAY cannot be opened" >&2
        return 1
    fi
    local need_w=${TEST_SCREEN%x*} need_h=${TEST_SCREEN#*x}
    if [ "${size%x*}" -lt "$need_w" ] || [ "${size#*x}" -lt "$need_h" ]; then
        echo "--use-display: the display tests need an X screen of at least $TEST_SCREEN;" \
            "the screen of DISPLAY=$DISPLAY is $size. Without --use-display they run on a" \
            "virtual screen of their own of that size." >&2
        return 1
    fi
    echo "== The display tests on DISPLAY=$DISPLAY ($size): they move its pointer and send" \
        "keys to the window that has the focus; leave it alone until they are over"
}

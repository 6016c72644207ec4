/*
 * Plays storm events into the X server through XTEST, with resizes as ordinary window requests.
 * Send works through the list in order and stops at checkpoints to sync, ask the callback and keep
 * the pace. It can leave buttons and modifiers down, which ReleaseAll lets go. Mark goes out on
 * the same connection, so it follows the input sent before it.
 */
#include "app/tests/storm/storm_sender.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "testsupport/x_input.h"

namespace storm {

namespace {

KeySym SymOf(int key) {
    switch (key) {
        case Shift: return XK_Shift_L;
        case Control: return XK_Control_L;
        case Tab: return XK_Tab;
        case Return: return XK_Return;
        default: return XK_space;
    }
}

}  // namespace

Sender::Sender() : display_(OpenXTestDisplay()) {}

Sender::~Sender() { XCloseDisplay(display_); }

// Flushes Xlib's buffer and waits until the server has processed the requests; False keeps queued
// events.
void Sender::Sync() { XSync(display_, False); }

size_t Sender::Send(unsigned long window, int x, int y, const std::vector<Event>& events,
                    int perSecond, const std::function<bool(size_t)>& onSync) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    size_t sent = 0;
    for (const Event& e : events) {
        switch (e.kind) {
            // Screen -1 means the one the pointer is on.
            case Move: XTestFakeMotionEvent(display_, -1, x + e.a, y + e.b, CurrentTime); break;
            case Press:
            case Release:
                XTestFakeButtonEvent(display_, static_cast<unsigned>(e.a), e.kind == Press,
                                     CurrentTime);
                break;
            case Wheel:
                XTestFakeButtonEvent(display_, static_cast<unsigned>(e.a), True, CurrentTime);
                XTestFakeButtonEvent(display_, static_cast<unsigned>(e.a), False, CurrentTime);
                break;
            case KeyDown:
            case KeyUp:
            case KeyTap: {
                const KeyCode code = XKeysymToKeycode(display_, SymOf(e.a));
                // A tap passes both conditions, so it goes down and then up.
                if (e.kind != KeyUp) XTestFakeKeyEvent(display_, code, True, CurrentTime);
                if (e.kind != KeyDown) XTestFakeKeyEvent(display_, code, False, CurrentTime);
                break;
            }
            case Resize:
                XResizeWindow(display_, window, static_cast<unsigned>(e.a),
                              static_cast<unsigned>(e.b));
                break;
            default:
                // Without this, earlier events could sit in Xlib's buffer during the sleep.
                Sync();
                std::this_thread::sleep_for(std::chrono::milliseconds(e.a));
                break;
        }
        ++sent;
        // The last, shorter batch counts too: 250 events sync at 100, 200 and 250.
        if (sent % 100 == 0 || sent == events.size()) {
            Sync();
            if (!onSync(sent)) break;
            // Due times count from the start, so a late batch is caught up: at 5000 a second, 300
            // events are due after 60 ms.
            if (perSecond > 0)
                std::this_thread::sleep_until(
                    began + std::chrono::microseconds(sent * 1000000 / perSecond));
        }
    }
    return sent;
}

// Wheel buttons and tapped keys are left out because Send releases them itself.
void Sender::ReleaseAll() {
    for (unsigned button = 1; button <= 3; ++button)
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    for (int key : {Shift, Control})
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, SymOf(key)), False, CurrentTime);
    Sync();
}

void Sender::Mark(unsigned long window, long number) {
    SendMark(display_, window, Tag, number);
    Sync();
}

}  // namespace storm

// Waiting for input sent through weston (Weston's real input on the outer screen) to reach
// this process, and for weston to take this process's requests.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QObject>

#include <wayland-client.h>

#include "app/platform/wayland_surface.h"
#include "app/tests/gui_test_support.h"
#include "app/tests/weston.h"

// Takes the mark key (Weston::SendMarkKey) off this process's input before any widget sees it
// and counts its releases. One while the application lives.
class MarkKeyCatcher : public QObject {
public:
    MarkKeyCatcher() { qApp->installEventFilter(this); }
    int released = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F12) return false;
        if (event->type() == QEvent::KeyRelease) ++released;
        return true;
    }
};

// Returns once this process has handled the input sent through weston before: the mark key
// comes back after it, and what it queued in the toolkit is then delivered. False after the
// generous bound, which only ends a test that is stuck.
inline bool InputHandled(const Weston& weston, MarkKeyCatcher& marks) {
    const int before = marks.released;
    weston.SendMarkKey();
    if (!WaitFor([&] { return marks.released > before; })) return false;
    DeliverQueued();
    return true;
}

// Returns once weston has taken every request that this process has sent on its Wayland
// connection (natively only): a round trip on a queue of its own, beside the toolkit's.
inline bool CompositorTookTheRequests(QWidget* window) {
    auto* display = static_cast<wl_display*>(WaylandSurfaceOf(window).display);
    if (display == nullptr) return false;
    wl_event_queue* queue = wl_display_create_queue(display);
    const bool done = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_event_queue_destroy(queue);
    return done;
}

// Sends the events of a storm as real X input on a connection of its own, at a set pace, so
// that it can run on a thread beside the program's own loop and outrun it. X11's headers stay
// out of the tests that use it.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "app/tests/storm/storm_events.h"

struct _XDisplay;

namespace storm {

class Sender {
public:
    Sender();  // on the display in $DISPLAY; ends the run when there is no XTEST
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Sends the events to the top-level window whose top-left corner is at (x, y) on the
    // screen: moves in the window's coordinates, resizes as a new size for the window. The
    // pace is about perSecond events a second, with a round trip to the server after every
    // 100 events; onSync(sent) runs after each round trip, and sending stops early when it
    // returns false. Returns how many events went out.
    size_t Send(unsigned long window, int x, int y, const std::vector<Event>& events, int perSecond,
                const std::function<bool(size_t)>& onSync);

    // Lets go of the three mouse buttons and of Shift and Ctrl.
    void ReleaseAll();

    // A client message to the window that arrives after everything sent before it, carrying
    // Tag and the number.
    void Mark(unsigned long window, long number);
    static constexpr long Tag = 0x53544f52;

private:
    void Sync();
    _XDisplay* display_;
};

}  // namespace storm

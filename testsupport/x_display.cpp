/*
 * Connects to the X server and finds, measures and messages windows with plain Xlib requests. The
 * window functions work on a connection that the caller owns and leave it open, while the screen
 * size check opens and closes one of its own. Windows are listed first and queried afterwards, so
 * one may vanish in between; IgnoreXErrors has to be called before that, since Xlib's default
 * handler ends the process on such an error.
 */
#include "testsupport/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

Display* OpenTestDisplay() {
    // 200 tries with 50 ms of sleep after each failure make about ten seconds. XOpenDisplay gives
    // no reason for a failure, so a display that does not exist costs the whole wait too.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) return display;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

std::string ScreenTooSmallFor(int width, int height, const std::string& what) {
    const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    Display* display = OpenTestDisplay();
    if (display == nullptr)
        return what + " needs an X screen of at least " + size(width, height) +
               " pixels, and the display in DISPLAY cannot be opened";
    const Screen* screen = DefaultScreenOfDisplay(display);
    const int haveWidth = WidthOfScreen(screen), haveHeight = HeightOfScreen(screen);
    // The name and the screen belong to the connection, so the name is copied and the sizes are
    // read before XCloseDisplay frees them.
    const std::string name = DisplayString(display);
    XCloseDisplay(display);
    // Both sides must fit: for 1600x1400 a 1920x1080 screen is wide enough but too low, and yields
    // the sentence.
    if (haveWidth >= width && haveHeight >= height) return "";
    return what + " needs an X screen of at least " + size(width, height) +
           " pixels; the screen of " + name + " is " + size(haveWidth, haveHeight) +
           " (./scripts/test runs the display tests on a virtual screen of their own that is "
           "large enough)";
}

namespace {
// Xlib ignores the returned value; returning at all is what lets the failed call come back to its
// caller with a failure status.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

void IgnoreXErrors() { XSetErrorHandler(IgnoreXError); }

std::vector<unsigned long> TopLevelWindowsOf(Display* display, pid_t pid) {
    std::vector<unsigned long> found;
    // No window has the property before some client has named the atom.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    // A format 32 property arrives as an array of unsigned long, eight bytes per item on 64-bit
    // Linux, hence the cast. The type, format and count are checked before the value is read,
    // because a missing property also returns Success, with type None and no items.
    auto isOurs = [&](Window w) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ours = XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                             &format, &items, &after, &data) == Success &&
                          data != nullptr && type == XA_CARDINAL && format == 32 && items == 1 &&
                          static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data) XFree(data);
        return ours;
    };
    auto viewable = [&](Window w) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable;
    };
    for (unsigned i = 0; i < count; ++i) {
        if (!viewable(children[i])) continue;
        // A match at this level is not searched further, so the program's own child windows are
        // not listed beside it.
        if (isOurs(children[i])) {
            found.push_back(children[i]);
            continue;
        }
        // A reparenting window manager (XWayland's, say) puts each top-level window into a
        // frame of its own.
        Window frameRoot = 0, frameParent = 0, *inner = nullptr;
        unsigned n = 0;
        if (XQueryTree(display, children[i], &frameRoot, &frameParent, &inner, &n))
            for (unsigned j = 0; j < n; ++j)
                if (viewable(inner[j]) && isOurs(inner[j])) found.push_back(inner[j]);
        if (inner) XFree(inner);
    }
    if (children) XFree(children);
    return found;
}

ShownWindow FindShownTopLevel(Display* display,
                              const std::function<bool(unsigned long window)>& wanted) {
    ShownWindow found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count && found.window == 0; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || !wanted(children[i]))
            continue;
        Window child = 0;
        XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &found.x,
                              &found.y, &child);
        found.window = children[i];
        found.width = attributes.width;
        found.height = attributes.height;
    }
    if (children) XFree(children);
    return found;
}

std::string WindowTitle(Display* display, unsigned long window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. For UTF-8 text,
    // which has format 8, items counts bytes.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &items,
                           &after, &data) == Success &&
        data)
        title.assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return title;
}

void RequestClose(Display* display, unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent just puts the request in Xlib's output buffer; without the flush it could stay
    // there while the caller waits for the window to close.
    XFlush(display);
}

void SendMark(Display* display, unsigned long window, long tag, long number) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_ORBITVIEW_TEST_MARK", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = tag;
    event.xclient.data.l[1] = number;
    // With no event mask the server gives it to the client that made the window.
    XSendEvent(display, window, False, NoEventMask, &event);
}

#include "app/platform/window_system.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool WaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return IsSet("WAYLAND_DISPLAY") || (type && std::strcmp(type, "wayland") == 0);
}

bool CompositorAnswers() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    wl_display_disconnect(display);
    return true;
}

}  // namespace

void ChooseWindowSystem() {
    if (IsSet("QT_QPA_PLATFORM")) return;  // the user's choice, for Qt to try and report on
    if (WaylandSession()) {
        if (CompositorAnswers()) return;  // Qt's own choice: natively on Wayland
        if (!IsSet("DISPLAY")) {
            const char* name = std::getenv("WAYLAND_DISPLAY");
            std::fprintf(stderr,
                         "orbitview: cannot connect to the Wayland display \"%s\", and there is "
                         "no X display (DISPLAY) to fall back to.\n",
                         name && *name ? name : "wayland-0");
            std::exit(1);  // NOLINT(concurrency-mt-unsafe): before Qt, no other thread yet
        }
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);  // NOLINT(concurrency-mt-unsafe): before Qt, no thread
}

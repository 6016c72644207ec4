// The viewer's view without the viewer on Wayland: the bare loop of bare_loop.cpp with an
// xdg_toplevel in place of the X window, the same render/ calls in the same order (the GL
// context on a wl_egl_window of the view's surface, swap interval 0), the same two timers and
// the stored view size. It is the floor that ./scripts/bench sets the viewer against on Wayland
// (docs/wayland-performance.md: the figures, and where the viewer's extra goes).
//
//   orbitview_bare_wayland [--seconds S] [--hold NAME[,NAME...]] [--scale N]
//                          [--window toplevel|subsurface] [--verbose] [--report FILE]
//
// --window toplevel (the default): the view's surface is the window's. --window subsurface: the
// window's surface has the form's client area, one buffer in the form's colour drawn once, and
// the view is a subsurface of it where the stored form places the view panel, not synchronised
// with its parent: the structure of the viewer's window (a native child widget is such a
// subsurface). Both surfaces are marked opaque, as Qt marks the viewer's. --scale N draws the view
// (and the window's buffer) at a buffer scale of N, as the viewer does on an output of scale N. It
// runs until S seconds are over, the compositor closes the window, or SIGTERM or SIGINT, and writes
// what bare_loop.cpp writes (--verbose,
// --report). One thread reads the connection, as the X11 loop's reads its own: the loop's
// wait polls it, and Mesa's own events (a buffer's release, the swap's sync) are read there
// and dispatched by Mesa at its next swap.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/platform/heap.h"
#include "bench/frame_loop.h"
#include "orbit/scene_state.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"
#include "xdg-shell-client-protocol.h"

namespace {

constexpr char Program[] = "orbitview_bare_wayland";

// The form's colour (clBtnFace) as the window's buffer shows it, XRGB.
constexpr std::uint32_t FormColour = 0xfff0f0f0;

struct Globals {
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        g->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        g->subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        g->wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener RegistryListener = {Global, GlobalRemoved};

void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener WmBaseListener = {Ping};

struct Window {
    bool configured = false;
    bool closed = false;
};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    static_cast<Window*>(data)->configured = true;
}
constexpr xdg_surface_listener SurfaceListener = {SurfaceConfigure};

// The window keeps its size: the benchmark has the compositor float it at that size.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// Bound at version 1: the events of later versions (as many as the protocol's release has)
// never come.
xdg_toplevel_listener ToplevelEvents() {
    xdg_toplevel_listener events{};
    events.configure = ToplevelConfigure;
    events.close = ToplevelClose;
    return events;
}
const xdg_toplevel_listener ToplevelListener = ToplevelEvents();

// A buffer of width x height pixels in the form's colour, or nullptr.
wl_buffer* FormBuffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * height;
    const int fd = memfd_create("orbitview-bare-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // Kept mapped, as a toolkit keeps the window's pixels to paint into.
    auto* pixel = static_cast<std::uint32_t*>(pixels);
    for (size_t i = 0; i < size / 4; ++i) pixel[i] = FormColour;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// The whole of a surface of width x height (in its own coordinates) marked opaque, for its
// next commit.
void SetOpaque(wl_compositor* compositor, wl_surface* surface, int width, int height) {
    wl_region* region = wl_compositor_create_region(compositor);
    wl_region_add(region, 0, 0, width, height);
    wl_surface_set_opaque_region(surface, region);
    wl_region_destroy(region);
}

}  // namespace

int main(int argc, char** argv) {
    const LoopOptions options = ParseLoopOptions(argc, argv, Program, true);
    // The viewer's own heap (app/platform/heap.cpp), so that the floor is measured alike.
    SetUpHeap();
    StopOnSignals();
    const int scale = static_cast<int>(std::lround(options.scale));
    if (scale < 1 || scale != options.scale) {
        std::fprintf(stderr, "%s: the scale is a whole number on Wayland\n", Program);
        return 2;
    }
    const bool subsurface = options.window == "subsurface";

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot connect to the Wayland display\n", Program);
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &g);
    wl_display_roundtrip(display);
    if (g.compositor == nullptr || g.wmBase == nullptr ||
        (subsurface && (g.subcompositor == nullptr || g.shm == nullptr))) {
        std::fprintf(stderr, "%s: the compositor lacks wl_compositor, xdg_wm_base%s\n", Program,
                     subsurface ? ", wl_subcompositor or wl_shm" : "");
        return 1;
    }
    xdg_wm_base_add_listener(g.wmBase, &WmBaseListener, nullptr);

    // The window, configured before anything is drawn on it.
    Window state;
    wl_surface* windowSurface = wl_compositor_create_surface(g.compositor);
    xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(g.wmBase, windowSurface);
    xdg_surface_add_listener(shellSurface, &SurfaceListener, &state);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, &state);
    xdg_toplevel_set_title(toplevel, "orbitview bare loop");
    xdg_toplevel_set_app_id(toplevel, Program);
    wl_surface_commit(windowSurface);
    while (!state.configured && wl_display_dispatch(display) >= 0) {
    }

    // The view's surface: the window's, or a subsurface of it over the form's buffer.
    const int viewWidth = static_cast<int>(Stored("Panel1", "Width"));
    const int viewHeight = static_cast<int>(Stored("Panel1", "Height"));
    wl_surface* viewSurface = windowSurface;
    wl_subsurface* viewSubsurface = nullptr;
    wl_buffer* formBuffer = nullptr;
    if (subsurface) {
        const int clientWidth = static_cast<int>(Stored("Form1", "ClientWidth"));
        const int clientHeight = static_cast<int>(Stored("Form1", "ClientHeight"));
        formBuffer = FormBuffer(g.shm, clientWidth * scale, clientHeight * scale);
        if (formBuffer == nullptr) {
            std::fprintf(stderr, "%s: no buffer for the window\n", Program);
            return 1;
        }
        viewSurface = wl_compositor_create_surface(g.compositor);
        viewSubsurface =
            wl_subcompositor_get_subsurface(g.subcompositor, viewSurface, windowSurface);
        wl_subsurface_set_position(viewSubsurface, static_cast<int>(Stored("Panel1", "Left")),
                                   static_cast<int>(Stored("Panel1", "Top")));
        wl_subsurface_set_desync(viewSubsurface);
        // Opaque, as Qt marks a window without alpha: the compositor draws nothing under it.
        SetOpaque(g.compositor, windowSurface, clientWidth, clientHeight);
        wl_surface_attach(windowSurface, formBuffer, 0, 0);
        wl_surface_set_buffer_scale(windowSurface, scale);
        wl_surface_damage(windowSurface, 0, 0, clientWidth, clientHeight);
        wl_surface_commit(windowSurface);
    }

    // The view is opaque too, as Qt marks the native child's surface.
    SetOpaque(g.compositor, viewSurface, viewWidth, viewHeight);

    // The viewer's timers start as its form is loaded, before the view is set up.
    const auto started = std::chrono::steady_clock::now();

    // FormCreate's set-up, call for call.
    ResetSceneState();
    ApplyHold(Program, options.hold);
    int width = viewWidth * scale;
    int height = viewHeight * scale;
    SceneState.PanelDC = GetWaylandDC(display, viewSurface, width, height, scale);
    int format = 0;
    if (const char* failure = SetUpPixelFormat(SceneState.PanelDC, &format)) {
        std::fprintf(stderr, "%s: %s\n", Program, failure);
        ReleaseDC(SceneState.PanelDC);
        wl_display_disconnect(display);
        return 1;
    }
    SceneState.RenderContext =
        StartRendering(SceneState.PanelDC, [&] { ApplyViewport(width, height); });
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = glRenderer != nullptr ? glRenderer : "";
    if (options.verbose)
        std::fprintf(stderr, "%s: pixel format %d, GL_RENDERER %s, %s at scale %d\n", Program,
                     format, renderer.c_str(), options.window.c_str(), scale);

    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    bool broken = false;
    const LoopWindow events{
        [&] {
            if (wl_display_dispatch_pending(display) < 0) broken = true;
            wl_display_flush(display);
            return !state.closed && !broken;
        },
        [&](const timespec& timeout) {
            // Events already read and queued: taken in at the next events().
            if (wl_display_prepare_read(display) != 0) return;
            wl_display_flush(display);
            if (ppoll(&connection, 1, &timeout, nullptr) > 0 && (connection.revents & POLLIN))
                wl_display_read_events(display);
            else
                wl_display_cancel_read(display);
        }};
    const LoopCounts counts = RunTimers(options, started, events);
    if (broken) std::fprintf(stderr, "%s: the Wayland connection broke\n", Program);

    // FormClose's teardown.
    MakeCurrent(SceneState.PanelDC, nullptr);
    EndRendering(SceneState.PanelDC, SceneState.RenderContext);
    SceneState.RenderContext = nullptr;
    SceneState.PanelDC = nullptr;
    if (viewSubsurface != nullptr) wl_subsurface_destroy(viewSubsurface);
    if (viewSurface != windowSurface) wl_surface_destroy(viewSurface);
    if (formBuffer != nullptr) wl_buffer_destroy(formBuffer);
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(shellSurface);
    wl_surface_destroy(windowSurface);
    wl_display_disconnect(display);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ReportRun(Program, options, format, renderer, counts, seconds);
    return broken ? 1 : 0;
}

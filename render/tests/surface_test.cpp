// The set-up steps on real X windows: the chosen config, windows that cannot take it, a
// display without EGL, and the steps that must be harmless without a surface.
#include "render/tests/test_panel_window.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace render_test {
namespace {

EGLint ConfigAttrib(EGLDisplay display, EGLConfig config, EGLint attribute) {
    EGLint value = -1;
    EXPECT_TRUE(eglGetConfigAttrib(display, config, attribute, &value))
        << "attribute " << attribute;
    return value;
}

using PanelSetUp = PanelTest;

TEST_F(PanelSetUp, ChosenConfigIsTheRequestedKindForThePanelsVisual) {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLint surfaceConfigId = 0;
    ASSERT_TRUE(
        eglQuerySurface(display, eglGetCurrentSurface(EGL_DRAW), EGL_CONFIG_ID, &surfaceConfigId));
    EGLConfig config = nullptr;
    EGLint count = 0;
    const EGLint byId[] = {EGL_CONFIG_ID, surfaceConfigId, EGL_NONE};
    ASSERT_TRUE(eglChooseConfig(display, byId, &config, 1, &count) && count == 1);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display_, window_, &attributes));
    const EGLint visual = static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
    EXPECT_EQ(ConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID), visual);
    EXPECT_TRUE(ConfigAttrib(display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT);
    EXPECT_TRUE(ConfigAttrib(display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT);

    // Closest to the request: of all the display's configs the window could take, none has
    // fewer colour or depth bits (from 16 up), stencil bits or samples.
    EGLint all = 0;
    ASSERT_TRUE(eglGetConfigs(display, nullptr, 0, &all));
    std::vector<EGLConfig> configs(static_cast<size_t>(all));
    ASSERT_TRUE(eglGetConfigs(display, configs.data(), all, &all));
    const struct {
        EGLint attribute, atLeast;
        const char* what;
    } fewest[] = {
        {EGL_BUFFER_SIZE, 16, "colour bits"},
        {EGL_DEPTH_SIZE, 16, "depth bits"},
        {EGL_STENCIL_SIZE, 0, "stencil bits"},
        {EGL_SAMPLES, 0, "samples"},
    };
    for (const auto& f : fewest) {
        EGLint least = std::numeric_limits<EGLint>::max();
        for (EGLConfig c : configs) {
            const EGLint value = ConfigAttrib(display, c, f.attribute);
            if (ConfigAttrib(display, c, EGL_NATIVE_VISUAL_ID) == visual &&
                (ConfigAttrib(display, c, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) &&
                (ConfigAttrib(display, c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) &&
                value >= f.atLeast)
                least = std::min(least, value);
        }
        EXPECT_EQ(ConfigAttrib(display, config, f.attribute), least) << f.what;
    }

    // Desktop OpenGL with the fixed-function pipeline, current on the panel's surface.
    EGLint api = 0;
    eglQueryContext(display, static_cast<EGLContext>(rc_), EGL_CONTEXT_CLIENT_TYPE, &api);
    EXPECT_EQ(api, EGL_OPENGL_API);
    GLint lights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    EXPECT_GE(lights, 8);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::cout << "[ config   ] pixel format " << pixelFormat_ << ": R"
              << ConfigAttrib(display, config, EGL_RED_SIZE) << " G"
              << ConfigAttrib(display, config, EGL_GREEN_SIZE) << " B"
              << ConfigAttrib(display, config, EGL_BLUE_SIZE) << " A"
              << ConfigAttrib(display, config, EGL_ALPHA_SIZE) << ", depth "
              << ConfigAttrib(display, config, EGL_DEPTH_SIZE) << ", stencil "
              << ConfigAttrib(display, config, EGL_STENCIL_SIZE) << "; " << glGetString(GL_RENDERER)
              << ", " << glGetString(GL_VERSION) << '\n';
}

TEST_F(PanelSetUp, WindowsThatCannotTakeThePixelFormatAreRefused) {
    XVisualInfo argb{};
    const bool hasArgb = XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &argb);
    const Window gone = CreateWindow(64, 64);
    DestroyWindow(gone);

    // A window of another visual may have formats of its own, never the panel's.
    const struct {
        const char* what;
        Window window;
        bool mayHaveAFormat;
    } windows[] = {
        {"a destroyed window", gone, false},
        {"a window of a 32-bit visual", hasArgb ? CreateWindow(64, 64, argb.visual, 32) : 0, true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        if (w.window == 0) {
            ADD_FAILURE() << "the display has no 32-bit TrueColor visual";
            continue;
        }
        PanelDCHandle dc = GetDC(display_, w.window);
        const int format = ChoosePixelFormat(dc);
        EXPECT_NE(format, pixelFormat_);
        if (!w.mayHaveAFormat) {
            EXPECT_EQ(format, 0);
        }
        EXPECT_FALSE(SetPixelFormat(dc, pixelFormat_));
        ReleaseDC(dc);
    }

    // Releasing those DCs left the panel's EGL display alone: the panel still draws.
    Draw(state_);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
    EXPECT_TRUE(ColourNear(ReadFrame().At(width_ / 2, height_ / 2), {255, 255, 0}));
}

// The probe's one line, run with the given environment prefix; empty when it did not finish.
std::string RunProbe(const std::string& environment) {
    const std::string command = environment + " '" SETUP_PROBE_PATH "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::string result(line);
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

using PanelSteps = XDisplayTest;

TEST_F(PanelSteps, WithoutEglTheSetUpFailsQuietly) {
    // With EGL's vendor list emptied, GetDC finds no EGL display: every step fails or does
    // nothing, and the probe still runs to its end.
    EXPECT_EQ(RunProbe("__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null"), "format=0 surface=0 context=0");
    // The same probe with Mesa's EGL goes through.
    const std::string withEgl = RunProbe("");
    EXPECT_NE(withEgl.find("surface=1 context=1"), std::string::npos) << withEgl;
    EXPECT_EQ(withEgl.find("format=0"), std::string::npos) << withEgl;
}

TEST_F(PanelSteps, StepsWithoutASurfaceAreHarmless) {
    ReleaseDC(nullptr);

    const Window window = CreateWindow(64, 64);
    PanelDCHandle dc = GetDC(display_, window);
    SwapBuffers(dc);
    EXPECT_EQ(CreateRenderContext(dc), nullptr) << "a context before the pixel format";
    MakeCurrent(dc, nullptr);
    DeleteRenderContext(dc, nullptr);
    ReleaseDC(dc);

    PanelDCHandle noDisplay = GetDC(nullptr, 0);
    EXPECT_EQ(ChoosePixelFormat(noDisplay), 0);
    EXPECT_FALSE(SetPixelFormat(noDisplay, 1));
    ReleaseDC(noDisplay);
}

}  // namespace
}  // namespace render_test

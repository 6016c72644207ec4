// Test fixtures on the X display in $DISPLAY: plain Xlib windows, and one standing in for the
// view panel, taken through the panel's whole GL set-up as the window does it.
#pragma once

#include "form/form_text.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"

// gtest before the X headers: Xlib's macro None would break gtest's type lists.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace render_test {

// The view panel's size in the stored form description: the view's default size in device
// pixels.
inline const FormObject& StoredPanel() {
    static const FormObject form = ReadFormFile(ORBITVIEW_FORM_FILE);
    return *form.Find("Panel1");
}
inline const int PanelWidth = static_cast<int>(StoredPanel().Integer("Width"));
inline const int PanelHeight = static_cast<int>(StoredPanel().Integer("Height"));

// X errors are counted rather than left to Xlib's default handler, which ends the process.
inline int XErrors = 0;
inline int CountXError(Display*, XErrorEvent*) {
    ++XErrors;
    return 0;
}

struct Rgb {
    int r, g, b;
};

inline void PrintTo(const Rgb& c, std::ostream* out) {
    *out << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// The config may have 5 or 8 bits a channel.
constexpr int ColourTolerance = 8;

inline testing::AssertionResult ColourNear(const Rgb& actual, const Rgb& expected,
                                           int tolerance = ColourTolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "colour " << testing::PrintToString(actual) << ", expected "
           << testing::PrintToString(expected) << " within " << tolerance;
}

// A frame read back from GL; x from the left, y from the top as on the screen.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // GL's rows, bottom first

    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// One X display connection for the test, with the windows it made.
class XDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0')
            GTEST_SKIP() << "DISPLAY is not set: these tests draw real frames on an X display "
                            "(./scripts/test starts Xvfb when there is none)";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "cannot open the X display " << name;
        previousHandler_ = XSetErrorHandler(CountXError);
        XErrors = 0;
    }

    void TearDown() override {
        if (display_ == nullptr) return;
        for (Window w : windows_) XDestroyWindow(display_, w);
        XSync(display_, False);
        EXPECT_EQ(XErrors, 0) << "X errors during the test";
        XSetErrorHandler(previousHandler_);
        XCloseDisplay(display_);
    }

    // A mapped window on the root; visual nullptr for the screen's default visual and depth.
    Window CreateWindow(int width, int height, Visual* visual = nullptr, int depth = 0) {
        const Window root = DefaultRootWindow(display_);
        XSetWindowAttributes attributes{};
        unsigned long mask = CWEventMask | CWBackPixel | CWBorderPixel;
        attributes.event_mask = StructureNotifyMask;
        if (visual != nullptr) {
            attributes.colormap = XCreateColormap(display_, root, visual, AllocNone);
            mask |= CWColormap;
        } else {
            visual = DefaultVisual(display_, DefaultScreen(display_));
            depth = DefaultDepth(display_, DefaultScreen(display_));
        }
        const Window w = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, depth, InputOutput, visual,
                                       mask, &attributes);
        windows_.push_back(w);
        XMapWindow(display_, w);
        XEvent event;
        do XWindowEvent(display_, w, StructureNotifyMask, &event);
        while (event.type != MapNotify);
        return w;
    }

    void DestroyWindow(Window w) {
        std::erase(windows_, w);
        XDestroyWindow(display_, w);
        XSync(display_, False);
    }

    Display* display_ = nullptr;

private:
    XErrorHandler previousHandler_ = nullptr;
    std::vector<Window> windows_;
};

// A window standing in for the view panel, set up as the viewer's window does it, with the
// scene state at its start values.
class PanelTest : public XDisplayTest {
protected:
    void SetUp() override {
        XDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        window_ = CreateWindow(width_, height_);

        dc_ = GetDC(display_, window_);
        ASSERT_EQ(SetUpPixelFormat(dc_, &pixelFormat_), nullptr) << "no EGL config for the window";
        rc_ = StartRendering(dc_, [this] { ApplyViewport(width_, height_); });
        ASSERT_NE(rc_, nullptr);
        ASSERT_EQ(eglGetCurrentContext(), static_cast<EGLContext>(rc_));

        // Draw ends with the swap; with the colour buffer kept across it the test reads back
        // what Draw made, and unlike the window's own pixels no other window can cover it.
        ASSERT_TRUE(eglSurfaceAttrib(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW),
                                     EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED))
            << "the chosen config does not keep the colour buffer across a swap";

        state_ = TSceneState{};
        state_.RenderContext = rc_;
        state_.PanelDC = dc_;
        state_.CameraRadius = 20;
        state_.LightRadius = 20;
        state_.EyePoint[2] = 20;
        state_.LightPoint[2] = 20;
    }

    void TearDown() override {
        if (dc_ != nullptr) {
            EndRendering(dc_, rc_);
            EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the context is still current";
        }
        XDisplayTest::TearDown();
    }

    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
        XResizeWindow(display_, window_, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XSync(display_, False);
        ApplyViewport(width, height);
    }

    // The colour buffer as Draw left it, after its swap.
    Image ReadFrame() {
        Image image;
        EGLint surfaceWidth = 0, surfaceHeight = 0;
        eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_WIDTH,
                        &surfaceWidth);
        eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_HEIGHT,
                        &surfaceHeight);
        EXPECT_EQ(surfaceWidth, width_);
        EXPECT_EQ(surfaceHeight, height_);

        image.width = width_;
        image.height = height_;
        image.rgb.resize(static_cast<size_t>(width_) * height_ * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return image;
    }

    int width_ = PanelWidth;
    int height_ = PanelHeight;
    Window window_ = 0;
    PanelDCHandle dc_ = nullptr;
    int pixelFormat_ = 0;
    RenderContextHandle rc_ = nullptr;
    TSceneState state_{};
};

}  // namespace render_test

// The view on X11 while the desktop changes its scale: an XSETTINGS manager of the test's own
// (as a desktop's settings daemon is) gives Xft/DPI, which Qt takes for the screen's logical
// dots per inch and so for the device pixel ratio of its windows, also while they are shown.
// The picture is read back from the X screen after each change.
#include <gtest/gtest.h>

#include "app/tests/fixtures/window/picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>
#include <QWindow>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/fixtures/window/gui_test_support.h"
#include "testsupport/x_display.h"
#include "testsupport/x_input.h"

// Xlib last: its macros (Bool, Status, None) clash with the toolkit's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Owns the screen's XSETTINGS selection and publishes one setting, Xft/DPI, in the form of the
// XSETTINGS protocol: clients read the manager window's property and watch it for changes.
class XSettingsManager {
public:
    explicit XSettingsManager(int dpi) : display_(OpenTestDisplay()) {
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 1, 1, 0, 0, 0);
        const std::string name = "_XSETTINGS_S" + std::to_string(screen);
        const Atom selection = XInternAtom(display_, name.c_str(), False);
        settings_ = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
        SetDpi(dpi);
        XSetSelectionOwner(display_, selection, window_, CurrentTime);
        // The announcement that a manager is there.
        XEvent announce{};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = RootWindow(display_, screen);
        announce.xclient.message_type = XInternAtom(display_, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = static_cast<long>(selection);
        announce.xclient.data.l[2] = static_cast<long>(window_);
        XSendEvent(display_, RootWindow(display_, screen), False, StructureNotifyMask, &announce);
        XSync(display_, False);
        owned_ = XGetSelectionOwner(display_, selection) == window_;
    }
    ~XSettingsManager() {
        if (window_) XDestroyWindow(display_, window_);  // gives the selection up
        if (display_) XCloseDisplay(display_);
    }
    XSettingsManager(const XSettingsManager&) = delete;
    XSettingsManager& operator=(const XSettingsManager&) = delete;

    bool Owned() const { return owned_; }

    // Xft/DPI is the dots per inch times 1024.
    void SetDpi(int dpi) {
        ++serial_;
        std::vector<unsigned char> data;
        auto card8 = [&](unsigned v) { data.push_back(static_cast<unsigned char>(v)); };
        auto card16 = [&](std::uint16_t v) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
            data.insert(data.end(), bytes, bytes + sizeof v);
        };
        auto card32 = [&](std::uint32_t v) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
            data.insert(data.end(), bytes, bytes + sizeof v);
        };
        const std::string name = "Xft/DPI";
        card8(QSysInfo::ByteOrder == QSysInfo::BigEndian ? 1 : 0);  // MSBFirst : LSBFirst
        card8(0), card8(0), card8(0);
        card32(serial_);
        card32(1);  // settings
        card8(0);   // an integer
        card8(0);
        card16(static_cast<std::uint16_t>(name.size()));
        data.insert(data.end(), name.begin(), name.end());
        while (data.size() % 4) card8(0);
        card32(serial_);  // the serial of its last change
        card32(static_cast<std::uint32_t>(dpi * 1024));
        XChangeProperty(display_, window_, settings_, settings_, 8, PropModeReplace, data.data(),
                        static_cast<int>(data.size()));
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_ = 0;
    Atom settings_ = 0;
    std::uint32_t serial_ = 0;
    bool owned_ = false;
};

XSettingsManager* settings = nullptr;

// The form's sizes in the test, in logical pixels: small enough for the screen at twice the
// scale.
constexpr int FormWidth = 480, WiderFormWidth = 520, FormHeight = 420;

class X11ScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view is read off the screen, the form at its widest at twice the scale.
        const std::string tooSmall =
            ScreenTooSmallFor(2 * WiderFormWidth, 2 * FormHeight, "the form at twice the scale");
        ASSERT_TRUE(tooSmall.empty()) << tooSmall;
        form = MakeForm1();
        form->resize(FormWidth, FormHeight);
        ASSERT_TRUE(ShowAndWaitUntilExposed(*form));
    }
    void TearDown() override {
        form.reset();
        Form1 = nullptr;
        settings->SetDpi(96);
    }

    // What the screen shows of the view panel's own window, as large as the X server has it.
    static QImage Panel(const XInput::Geometry& window) {
        Display* display = OpenTestDisplay();
        QImage grabbed;
        if (XImage* image = XGetImage(display, DefaultRootWindow(display), window.x, window.y,
                                      static_cast<unsigned>(window.width),
                                      static_cast<unsigned>(window.height), AllPlanes, ZPixmap)) {
            grabbed = QImage(window.width, window.height, QImage::Format_RGB32);
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x)
                    grabbed.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
            XDestroyImage(image);
        }
        XCloseDisplay(display);
        return grabbed;
    }

    XInput x;
    std::unique_ptr<TForm1> form;
};

// Qt 6.4 takes a new Xft/DPI for a new device pixel ratio of the windows on the screen at
// once, but leaves a shown window at its size in device pixels, widgets and all, until its
// next change of size (a resize to the size it has is none); then it lays it out at the new
// ratio. The view shows a whole frame of
// its own window as the X server has it at each of those steps.
TEST_F(X11ScaleTest, TheViewFillsItsWindowThroughEachChangeOfTheDesktopScale) {
    const QRect strip = form->Panel2->geometry(), controls = form->Panel3->geometry();
    for (int dpi : {96, 192, 96}) {
        SCOPED_TRACE(dpi);
        settings->SetDpi(dpi);
        ASSERT_TRUE(WaitFor([&] { return form->devicePixelRatioF() == dpi / 96.0; }))
            << "the device pixel ratio stays " << form->devicePixelRatioF();
        struct Step {
            const char* what;
            int width;  // the form's, in logical pixels
        };
        for (const Step& step : {Step{"as the scale changes", 0}, Step{"wider", WiderFormWidth},
                                 Step{"back", FormWidth}}) {
            SCOPED_TRACE(step.what);
            if (step.width > 0) form->resize(step.width, FormHeight);
            QImage image;
            XInput::Geometry window{};
            WaitFor([&] {
                window = x.WindowGeometry(form->Panel1->winId());
                image = Panel(window);
                return CentredAndRound(image) && BlackToTheCorners(image);
            });
            EXPECT_TRUE(CentredAndRound(image));
            EXPECT_TRUE(BlackToTheCorners(image));
            if (step.width > 0) {
                // Laid out again at the new ratio: the panel's window at its device pixels.
                EXPECT_EQ(window.width, form->Panel1->PixelWidth());
                EXPECT_EQ(window.height, form->Panel1->PixelHeight());
            }
            EXPECT_EQ(form->Panel2->geometry().height(), strip.height());
            EXPECT_EQ(form->Panel3->geometry().height(), controls.height());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(&argc, argv)) return *end;
    // The manager has to be there as the toolkit comes up: it looks for one once.
    XSettingsManager manager(96);
    if (!manager.Owned()) {
        fprintf(stderr, "Another XSETTINGS manager owns the screen's settings.\n");
        return 1;
    }
    settings = &manager;
    qputenv("QT_QPA_PLATFORM", "xcb");
    const int status = RunInTheApplication(argv);
    settings = nullptr;
    return status;
}

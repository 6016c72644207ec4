#include "app/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "testsupport/hang_report.h"
#include "testsupport/x_input.h"

namespace {

// Takes the marks of Handled off the event queue and keeps the number of the last one.
class MarkCatcher : public QAbstractNativeEventFilter {
public:
    static constexpr long Tag = 0x4d41524b;
    MarkCatcher() { qApp->installNativeEventFilter(this); }
    long last = 0;

protected:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        return IsMark(type, message, Tag, last);
    }
};

}  // namespace

bool IsMark(const QByteArray& type, void* message, long tag, long& number) {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
    if (client->format != 32 || static_cast<long>(client->data.data32[0]) != tag) return false;
    number = static_cast<long>(client->data.data32[1]);
    return true;
}

bool Handled(XInput& input, QWidget* window, int milliseconds) {
    // Kept for the whole run: the application object it filters for goes before statics do.
    static auto* catcher = new MarkCatcher;
    static long sent = 0;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* own = x11->connection();
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    const long mark = ++sent;
    input.Mark(window->window()->winId(), MarkCatcher::Tag, mark);
    if (!WaitFor([&] { return catcher->last >= mark; }, milliseconds)) return false;
    DeliverQueued();
    return true;
}

void DeliverQueued() {
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::sendPostedEvents();
}

bool ShowAndWaitUntilExposed(QWidget& window) {
    window.show();
    return WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

void Pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::optional<int> EndBeforeTheTests(int* argc, char** argv, const char* noDisplay) {
    ::testing::InitGoogleTest(argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    ReportAHangLater();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "%s\n", noDisplay);
        return 1;
    }
    return std::nullopt;
}

int RunInTheApplication(char** argv, const std::function<int()>& tests) {
    MaskFloatingPointExceptions();
    TApplication application;
    Application = &application;
    application.Initialize(argv[0]);
    const int status = tests();
    Application = nullptr;
    // Qt's Wayland connection now and then hangs as the application goes (Qt 6.4 and 6.11, about
    // once in twenty runs of a weston test program): its display waits for its event thread,
    // which waits in wl_display_read_events for a reader that is gone. The tests are over and
    // reported: on Qt's wayland platform the process ends here, without that teardown; the
    // compositors it started end with it. (LeakSanitizer's check at the end is left out with
    // it: before Qt's teardown it takes what Qt would free, fontconfig's caches among it, for
    // leaks. The program's own runs keep theirs.)
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::quick_exit(status);
    }
    return status;
}

std::unique_ptr<TForm1> MakeForm1() {
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    CreateFromDescription(form.get());
    return form;
}

// Support for tests of the window: a GoogleTest main that sets up the application object,
// and waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/Unit1.h"

// A component of the main window, a button of it and a hold flag of the scene state, as the
// rows of the tests' tables name them.
using FormWidget = QWidget* TForm1::*;
using FormButton = TButton* TForm1::*;
using HoldFlag = bool TSceneState::*;

// Runs the event loop until the condition holds or the time is up; true if it holds. The time
// only ends a test that is stuck: a test waits for what it expects, however busy the machine.
template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a while.
void Pump(int milliseconds);

// The start of a test program of the window: GoogleTest takes its options; where it is only to
// list the tests, or where no X display is named (said on stderr with noDisplay), the status the
// program ends with; otherwise none, and the program sets up and runs its tests.
inline constexpr char NeedsAVirtualDisplay[] =
    "These tests need an X display (./scripts/test starts a virtual one).";
std::optional<int> EndBeforeTheTests(int* argc, char** argv,
                                     const char* noDisplay = NeedsAVirtualDisplay);

// Then the rest of the start, as the program's own: floating-point exceptions masked, the
// application object made and initialised (argv[0] names the program); runs `tests` in it (the
// tests themselves, with whatever they need made after the application and gone before it) and
// returns their status once the application has gone.
int RunInTheApplication(
    char** argv, const std::function<int()>& tests = [] { return RUN_ALL_TESTS(); });

class QByteArray;
class QWidget;
class XInput;

// Whether a native event of the toolkit is a mark (SendMark in testsupport/x_display.h) with
// this tag; its number then.
bool IsMark(const QByteArray& type, void* message, long tag, long& number);

// Returns once this process has handled everything that the X server made of the requests sent
// before: the toolkit's own connection does a round trip, so the server has taken its requests
// (a window mapped or unmapped, a picture put); then a mark sent on the input's connection
// comes back through the window's event queue after every event that those requests and the
// input sent before made; and what those events queued in the toolkit is delivered. The
// generous bound only ends a test that is stuck; false then.
bool Handled(XInput& input, QWidget* window, int milliseconds = 30000);

// Delivers what the toolkit has queued: the window-system events it has read, then the events
// posted from them.
void DeliverQueued();

// Shows the window and waits until the window system has exposed it; false after the bound.
bool ShowAndWaitUntilExposed(QWidget& window);

// Creates the main window from its description, as the program does, for one test.
std::unique_ptr<TForm1> MakeForm1();

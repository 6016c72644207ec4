// Support for tests of the window: a GoogleTest main that sets up the application object,
// and waiting on the event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "app/Unit1.h"

// Runs the event loop until the condition holds or the time is up; true if it holds.
template <class Condition>
bool WaitFor(Condition condition, int milliseconds = 3000) {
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

// Creates the main window from its description, as the program does, for one test.
std::unique_ptr<TForm1> MakeForm1();

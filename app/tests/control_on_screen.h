// What the screen shows of a program's window, for the tests that start the program in a
// process of its own.
#pragma once

#include <QImage>

struct _XDisplay;

// What the screen shows of a control of the program's main window, at the place and size that
// the stored description gives it; black where the server gives no picture.
QImage ControlOnScreen(_XDisplay* display, unsigned long window, const char* name);

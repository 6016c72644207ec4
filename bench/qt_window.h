// The viewer's window as a plain Qt program would build it, for the Qt programs that
// ./scripts/bench sets the viewer against: the stored description (app/Unit1.dfm) read with
// form_text, its panels, labels and buttons as QFrame, QLabel and QPushButton at their stored
// places, with their stored fonts, and the window's fonts found the way a Qt program finds
// fonts of its own (Wine's Tahoma added as application fonts, "Comic Sans MS" substituted by
// Comic Neue and Cantarell). Nothing of the viewer's toolkit layer takes part.
#pragma once

#include <QWidget>
#include <functional>

// Builds the stored form's controls into window (whose client size and caption it sets).
// makeView, when given, makes the widget that stands for the view panel (Panel1) instead of a
// plain frame. Ends the program with a message when the description cannot be read.
void BuildStoredWindow(QWidget& window, const std::function<QWidget*(QWidget*)>& makeView = {});

// Adds the window's fonts for this program (see above); before the first widget.
void AddWindowFonts();

// The stored interval of a timer (Timer1: frames, Timer2: step ticks), in milliseconds.
int StoredInterval(const char* timer);

// Once the window's first frame is on its way to the X server: tells the preloaded swap counter
// (bench/swap_counter.c) that a frame was shown, for a program that swaps no GL buffers.
void MarkFrameShown();

// Qt's mouse and keyboard state as the arguments of the window's events.
#pragma once

#include <Qt>

#include "orbit/input_types.h"

class QMouseEvent;
class QPoint;

TShiftState ShiftOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
TShiftState ShiftOf(const QMouseEvent* event);
// The three buttons that the window's handlers know; false for others (back, forward), which
// are not passed on.
bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button);
// The event's position in the receiving widget, in whole pixels.
QPoint PositionOf(const QMouseEvent* event);

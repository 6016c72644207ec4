/*
 * Translates Qt's mouse buttons, modifiers and fractional positions into the set, enum and whole
 * pixels that the window's handlers take.
 */
#include "app/toolkit/event_args.h"

#include <QMouseEvent>
#include <QPoint>

TShiftState ShiftOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier) shift.Include(ssShift);
    if (modifiers & Qt::AltModifier) shift.Include(ssAlt);
    if (modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
    if (buttons & Qt::LeftButton) shift.Include(ssLeft);
    if (buttons & Qt::RightButton) shift.Include(ssRight);
    if (buttons & Qt::MiddleButton) shift.Include(ssMiddle);
    return shift;
}

TShiftState ShiftOf(const QMouseEvent* event) {
    // During a press, buttons() already holds the button going down; during a release it no longer
    // does.
    return ShiftOf(event->buttons(), event->modifiers());
}

// On false, button is left as it was, so test the result first.
bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
    switch (qtButton) {
        case Qt::LeftButton: button = mbLeft; return true;
        case Qt::RightButton: button = mbRight; return true;
        case Qt::MiddleButton: button = mbMiddle; return true;
        default: return false;
    }
}

QPoint PositionOf(const QMouseEvent* event) { return event->position().toPoint(); }

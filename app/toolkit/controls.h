// The controls of the window toolkit: panel, label, button and timer, with the events that
// the main window's handlers take. Built on Qt Widgets; these classes and the form are the only
// code that sees Qt's input events.
#pragma once

#include <QBasicTimer>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <string>

#include "orbit/input_types.h"

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// What the window layer knows of every visual component besides Qt's own properties.
class TControl {
public:
    virtual ~TControl() = default;
    TAlign Align = alNone;
    int TabOrder = 0;
    bool TabStop = false;
};

class TPanel : public QFrame, public TControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);

    // The panel's own native X11 window, created on the first call. From then on the window
    // layer never paints it: whoever took the handle draws all of it, and the pointer's arrival
    // over that window is a movement to where it arrived (OnMouseMove).
    unsigned long Handle();
    // The panel's size in device pixels.
    int PixelWidth() const;
    int PixelHeight() const;

signals:
    void OnMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove(QObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnResize(QObject* Sender);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    QPaintEngine* paintEngine() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // The pointer's arrival over the panel, which the window system may tell of only in the
    // enter (a Wayland compositor's wl_pointer.enter with no motion after it, a panel grown
    // under a pointer at rest), is a movement to where it arrived: without it the panel's next
    // movement would count from where the pointer last moved over it. Told by the enter of
    // the panel's own native window (see Handle), or else by the widget's.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    using ButtonEvent = void (TPanel::*)(QObject*, TMouseButton, TShiftState, int, int);
    // A press, double click or release of one of the three buttons the handlers know.
    void EmitButton(ButtonEvent panelEvent, QMouseEvent* event, bool doubleClick);
    // OnResize for a new size in logical or in device pixels.
    void ReportSize();
    // OnMouseMove for an enter at p.
    void EnterAt(QPoint p);
    bool drawnByOwner_ = false;
    bool enteredByWindow_ = false;     // the widget's enter that follows has been told
    QPointer<QWindow> watchedWindow_;  // the native window whose enter is watched
    QSize reportedSize_{-1, -1}, reportedPixels_{-1, -1};
};

class TLabel : public QLabel, public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);
    // Sizes the label to its text, growing to the right of its left edge. A caption equal to
    // the current one changes nothing.
    void SetCaption(const std::string& caption);

private:
    std::string caption_;
};

class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);

signals:
    void OnMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Press(QMouseEvent* event, bool doubleClick);
    void Released(Qt::MouseButton button, const QMouseEvent* event);
    // The mouse buttons pressed on this button whose release it has not had yet.
    Qt::MouseButtons held_;
};

// A periodic timer. It runs while it is enabled and has an OnTimer handler; a tick that falls
// due before the last one was delivered is not queued up.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* owner);
    void SetInterval(int milliseconds);
    void SetEnabled(bool enabled);

signals:
    void OnTimer(QObject* Sender);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Update();
    QBasicTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

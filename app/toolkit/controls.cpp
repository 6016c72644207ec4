#include "app/toolkit/controls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimerEvent>
#include <QWindow>

#include <utility>

#include "app/toolkit/event_args.h"

// ---- TPanel -------------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
}

unsigned long TPanel::Handle() {
    if (!drawnByOwner_) {
        drawnByOwner_ = true;
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }
    const unsigned long handle = winId();
    if (QWindow* window = windowHandle(); window != nullptr && window != watchedWindow_) {
        window->installEventFilter(this);
        watchedWindow_ = window;
    }
    ReportSize();  // the native window reports its first size as it comes into being
    return handle;
}

int TPanel::PixelWidth() const { return qRound(width() * devicePixelRatioF()); }
int TPanel::PixelHeight() const { return qRound(height() * devicePixelRatioF()); }

void TPanel::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&TPanel::OnMouseMove)) setMouseTracking(true);
}

QPaintEngine* TPanel::paintEngine() const {
    return drawnByOwner_ ? nullptr : QFrame::paintEngine();
}

void TPanel::paintEvent(QPaintEvent* event) {
    // An expose of the native window follows a new scale of its output as well.
    if (drawnByOwner_) ReportSize();
    if (!drawnByOwner_) QFrame::paintEvent(event);
}

bool TPanel::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // The window went to a screen of another device pixel ratio, or its screen's ratio changed,
    // or the window's own changed: the same logical size is a new size in device pixels.
    if (event->type() == QEvent::ScreenChangeInternal) ReportSize();
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    if (event->type() == QEvent::DevicePixelRatioChange) ReportSize();
#endif
    return handled;
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
    // The enter as the window system gave it to the panel's own window, in that window's
    // coordinates: the panel's own. Its widget's enter follows at once, unless the panel is
    // taken to be under the pointer already.
    if (watched == watchedWindow_ && event->type() == QEvent::Enter) {
        EnterAt(static_cast<QEnterEvent*>(event)->position().toPoint());
        enteredByWindow_ = true;
    }
    return QFrame::eventFilter(watched, event);
}

void TPanel::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    // Qt gives the widget's enter its own position, derived from its guess of where the window
    // lies on the screen, which some window managers (weston's for XWayland) never tell it:
    // the window's own, where there is one, is the pointer's true place.
    if (!std::exchange(enteredByWindow_, false)) EnterAt(event->position().toPoint());
}

void TPanel::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    enteredByWindow_ = false;
}

void TPanel::EnterAt(QPoint p) {
    // The enter carries no buttons; the toolkit's state has them.
    emit OnMouseMove(this,
                     ShiftOf(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers()),
                     p.x(), p.y());
}

void TPanel::mousePressEvent(QMouseEvent* event) { EmitButton(&TPanel::OnMouseDown, event, false); }

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    EmitButton(&TPanel::OnMouseDown, event, true);
}

void TPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PositionOf(event);
    emit OnMouseMove(this, ShiftOf(event), p.x(), p.y());
    event->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) { EmitButton(&TPanel::OnMouseUp, event, false); }

void TPanel::EmitButton(ButtonEvent panelEvent, QMouseEvent* event, bool doubleClick) {
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        TShiftState shift = ShiftOf(event);
        if (doubleClick) shift.Include(ssDouble);
        const QPoint p = PositionOf(event);
        emit(this->*panelEvent)(this, button, shift, p.x(), p.y());
    }
    event->accept();
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ReportSize();
}

void TPanel::ReportSize() {
    // Once for each new size: a repeated report of the same size (the pending resize of a
    // first show, say) is not passed on. A new device pixel ratio at the same logical size is
    // a new size for whoever draws the panel in device pixels.
    const QSize pixels(PixelWidth(), PixelHeight());
    if (size() == reportedSize_ && pixels == reportedPixels_) return;
    reportedSize_ = size();
    reportedPixels_ = pixels;
    emit OnResize(this);
}

// ---- TLabel -------------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    const QString text = QString::fromStdString(caption);
    setText(text);
    // A label that has a name of its own (a readout) tells assistive technology its text as
    // the description, which changes with it.
    if (!accessibleName().isEmpty()) setAccessibleDescription(text);
    // One measurement of the new text; the left edge stays where it is.
    const QSize fit = sizeHint();
    if (fit != size()) resize(fit);
}

// ---- TButton ------------------------------------------------------------------------------

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    TabStop = true;
    // Focus comes with the Tab key and with a left press (below), not with other buttons.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
}

void TButton::Press(QMouseEvent* event, bool doubleClick) {
    TMouseButton button;
    if (!ButtonOf(event->button(), button)) return;
    if (button == mbLeft) setFocus(Qt::MouseFocusReason);
    if (!held_) qApp->installEventFilter(this);
    held_ |= event->button();
    TShiftState shift = ShiftOf(event);
    if (doubleClick) shift.Include(ssDouble);
    const QPoint p = PositionOf(event);
    emit OnMouseDown(this, button, shift, p.x(), p.y());
}

void TButton::Released(Qt::MouseButton qtButton, const QMouseEvent* event) {
    held_ &= ~qtButton;
    if (!held_) qApp->removeEventFilter(this);
    TMouseButton button;
    if (!ButtonOf(qtButton, button)) return;
    const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
    emit OnMouseUp(this, button, ShiftOf(event), p.x(), p.y());
}

bool TButton::eventFilter(QObject* watched, QEvent* event) {
    // Every release of a mouse button pressed on this button comes back to it, wherever the
    // pointer is and whoever the toolkit gives the event to. A press made while another
    // button was already down outside does not grab the mouse, so its release may go
    // elsewhere or nowhere: any mouse event that shows the button up ends the hold here.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            if (watched == this) break;  // this button's own handlers see it
            auto* mouse = static_cast<QMouseEvent*>(event);
            for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
                if ((held_ & b) && !(mouse->buttons() & b)) Released(b, mouse);
            break;
        }
        default: break;
    }
    return QPushButton::eventFilter(watched, event);
}

void TButton::mousePressEvent(QMouseEvent* event) {
    Press(event, false);
    if (event->button() == Qt::LeftButton) QPushButton::mousePressEvent(event);
    event->accept();
}

void TButton::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event, true);
    if (event->button() == Qt::LeftButton) QPushButton::mousePressEvent(event);
    event->accept();
}

void TButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release of every mouse button pressed on this button arrives here or, when the
    // toolkit routes it elsewhere, through the filter above.
    Released(event->button(), event);
    if (event->button() == Qt::LeftButton) QPushButton::mouseReleaseEvent(event);
    event->accept();
}

// ---- TTimer -------------------------------------------------------------------------------

TTimer::TTimer(QObject* owner) : QObject(owner) {}

void TTimer::SetInterval(int milliseconds) {
    interval_ = milliseconds;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void TTimer::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&TTimer::OnTimer)) Update();
}

void TTimer::Update() {
    const bool run =
        enabled_ && interval_ > 0 && isSignalConnected(QMetaMethod::fromSignal(&TTimer::OnTimer));
    if (run)
        timer_.start(interval_, Qt::PreciseTimer, this);
    else
        timer_.stop();
}

void TTimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId())
        emit OnTimer(this);
    else
        QObject::timerEvent(event);
}

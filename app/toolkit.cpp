#include "app/toolkit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <fpu_control.h>
#include <vector>

#include "app/form_description.h"
#include "orbit/number_format.h"

namespace {

char currentDecimalSeparator = '.';

void ReadDecimalSeparator() {
    currentDecimalSeparator = DecimalSeparatorFor(QLocale().decimalPoint().toStdString());
}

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
    return ShiftOf(event->buttons(), event->modifiers());
}

// The three buttons that the window's handlers know; others (back, forward) are not passed on.
bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
    switch (qtButton) {
        case Qt::LeftButton: button = mbLeft; return true;
        case Qt::RightButton: button = mbRight; return true;
        case Qt::MiddleButton: button = mbMiddle; return true;
        default: return false;
    }
}

QPoint PositionOf(const QMouseEvent* event) { return event->position().toPoint(); }

}  // namespace

char DecimalSeparator() { return currentDecimalSeparator; }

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
    if (!drawnByOwner_) QFrame::paintEvent(event);
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        const QPoint p = PositionOf(event);
        emit OnMouseDown(this, button, ShiftOf(event), p.x(), p.y());
    }
    event->accept();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        const QPoint p = PositionOf(event);
        emit OnMouseDown(this, button, ShiftOf(event).Include(ssDouble), p.x(), p.y());
    }
    event->accept();
}

void TPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PositionOf(event);
    emit OnMouseMove(this, ShiftOf(event), p.x(), p.y());
    event->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (ButtonOf(event->button(), button)) {
        const QPoint p = PositionOf(event);
        emit OnMouseUp(this, button, ShiftOf(event), p.x(), p.y());
    }
    event->accept();
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ReportSize();
}

void TPanel::ReportSize() {
    // Once for each new size: a repeated report of the same size (the pending resize of a
    // first show, say) is not passed on.
    if (size() == reportedSize_) return;
    reportedSize_ = size();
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
        default:
            break;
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
    const bool run = enabled_ && interval_ > 0 && isSignalConnected(QMetaMethod::fromSignal(&TTimer::OnTimer));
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

// ---- TForm --------------------------------------------------------------------------------

TForm::TForm() : QWidget(nullptr) { setAttribute(Qt::WA_QuitOnClose, false); }

void TForm::Close() {
    if (closed_) return;
    if (RunClose()) hide();
}

bool TForm::RunClose() {
    TCloseAction action = caHide;
    emit OnClose(this, action);
    if (action == caNone) return false;
    closed_ = true;
    if (Application) Application->FormClosed(this);
    return true;
}

void TForm::closeEvent(QCloseEvent* event) {
    if (closed_ || RunClose())
        event->accept();
    else
        event->ignore();
}

void TForm::AlignControls() {
    QRect area = rect();
    std::vector<std::pair<QWidget*, TControl*>> aligned;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            if (auto* control = dynamic_cast<TControl*>(widget); control && control->Align != alNone)
                aligned.emplace_back(widget, control);

    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (auto [widget, control] : aligned) {
            if (control->Align != pass) continue;
            QRect r = widget->geometry();
            switch (pass) {
                case alTop:
                    r = QRect(area.left(), area.top(), area.width(), r.height());
                    area.setTop(area.top() + r.height());
                    break;
                case alBottom:
                    r = QRect(area.left(), area.top() + area.height() - r.height(), area.width(), r.height());
                    area.setHeight(area.height() - r.height());
                    break;
                case alLeft:
                    r = QRect(area.left(), area.top(), r.width(), std::max(0, area.height()));
                    area.setLeft(area.left() + r.width());
                    break;
                case alRight:
                    r = QRect(area.left() + area.width() - r.width(), area.top(), r.width(), std::max(0, area.height()));
                    area.setWidth(area.width() - r.width());
                    break;
                default:
                    r = QRect(area.left(), area.top(), std::max(0, area.width()), std::max(0, area.height()));
                    break;
            }
            if (widget->geometry() != r) widget->setGeometry(r);
        }
    }
}

void TForm::ArrangeTabOrder() {
    std::vector<QWidget*> chain;
    auto walk = [&chain](auto&& self, QWidget* parent) -> void {
        std::vector<std::pair<QWidget*, TControl*>> controls;
        for (QObject* child : parent->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                if (auto* control = dynamic_cast<TControl*>(widget)) controls.emplace_back(widget, control);
        std::stable_sort(controls.begin(), controls.end(),
                         [](const auto& a, const auto& b) { return a.second->TabOrder < b.second->TabOrder; });
        for (auto [widget, control] : controls) {
            if (control->TabStop) chain.push_back(widget);
            self(self, widget);
        }
    };
    walk(walk, this);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    firstTabStop_ = chain.empty() ? nullptr : chain.front();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignControls();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!wasShown_) {
        wasShown_ = true;
        if (firstTabStop_) firstTabStop_->setFocus(Qt::OtherFocusReason);
    }
}

void TForm::wheelEvent(QWheelEvent* event) {
    // Whatever lies under the pointer and whichever control has the focus, a wheel event
    // that none of the controls takes ends here, once.
    bool handled = false;
    emit OnMouseWheel(this, ShiftOf(event->buttons(), event->modifiers()), event->angleDelta().y(),
                      event->globalPosition().toPoint(), handled);
    event->accept();
}

// ---- TApplication -------------------------------------------------------------------------

TApplication* Application = nullptr;

TApplication::TApplication() = default;

TApplication::~TApplication() {
    forms_.clear();
    if (qt_) qt_->removeEventFilter(this);
    qt_.reset();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize(const char* programPath) {
    // The view draws on an X11 window of its own, so X11 it is, through XWayland on a
    // Wayland desktop, unless the user asks for another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

    // The program takes no command line: only its own name goes to Qt.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programPath), nullptr};
    qt_ = std::make_unique<QApplication>(argc, argv);
    // The desktop entry that describes the program, for desktops that match windows to entries.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orbitview.OrbitView"));
    QApplication::setQuitOnLastWindowClosed(false);
    ReadDecimalSeparator();
    qApp->installEventFilter(this);
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::LocaleChange) ReadDecimalSeparator();
    return QObject::eventFilter(watched, event);
}

void CreateFromDescription(TForm* form) {
    LoadFormDescription(form);
    form->ArrangeTabOrder();
    form->AlignControls();
    emit form->OnCreate(form);
}

void TApplication::FormClosed(TForm* form) {
    if (form == mainForm_) QCoreApplication::exit(0);
}

int TApplication::Run() {
    if (!mainForm_) return 1;
    // A main form that closed during its creation (the view could not be set up) is never
    // shown, and the program ends with a failure status.
    if (mainForm_->Closed()) return 1;
    mainForm_->show();
    return QApplication::exec();
}

// ---- Platform services --------------------------------------------------------------------

void MessageBox(const char* text, const char* caption) {
    // Also on the standard error, for whoever started the program from a terminal or a script.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.exec();
}

void MaskFloatingPointExceptions() {
    fedisableexcept(FE_ALL_EXCEPT);
    // x87: all exceptions masked, 64-bit precision, round to nearest.
    fpu_control_t cw = _FPU_DEFAULT;
    _FPU_SETCW(cw);
}

// The window toolkit of the viewer: application, form, panel, label, button and timer, with
// the events and event arguments that the main window's handlers take. Built on Qt Widgets;
// this layer is the only code that sees Qt's events.
#pragma once

#include <QApplication>
#include <QBasicTimer>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "orbit/input_types.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The decimal separator of the readouts: the user's decimal symbol, read at start-up and
// again whenever the locale changes.
char DecimalSeparator();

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
    // layer never paints it: whoever took the handle draws all of it.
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

private:
    void ReportSize();
    bool drawnByOwner_ = false;
    QSize reportedSize_{-1, -1};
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

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();

    // Closes the form as its close box does: OnClose runs, and closing the main form ends
    // the application.
    void Close();
    bool Closed() const { return closed_; }
    bool WasShown() const { return wasShown_; }

    // Lays out the aligned children: top and bottom strips keep their heights, the client
    // child takes what lies between them.
    void AlignControls();
    // Orders the tab chain by the TabOrder of each parent's children.
    void ArrangeTabOrder();

signals:
    void OnCreate(QObject* Sender);
    void OnClose(QObject* Sender, TCloseAction& Action);
    void OnMouseWheel(QObject* Sender, TShiftState Shift, int WheelDelta, QPoint MousePos,
                      bool& Handled);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool RunClose();
    QWidget* firstTabStop_ = nullptr;
    bool closed_ = false;
    bool wasShown_ = false;
};

// Loads a form from its stored description, then runs its OnCreate. The form is hidden.
void CreateFromDescription(TForm* form);

// The application object: initialise, create the forms from their descriptions, run.
class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    // Destroys the forms and their components, then Qt.
    ~TApplication() override;

    // Sets up Qt (on the xcb platform unless another one is asked for), reads the decimal
    // separator and starts following locale changes.
    void Initialize(const char* programPath);

    // Creates a form from its stored description; the first one becomes the main form once
    // its OnCreate has run.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto* form = new Form();
        forms_.emplace_back(form);
        reference = form;
        CreateFromDescription(form);
        if (!mainForm_) mainForm_ = form;
    }

    // Shows the main form and runs the message loop until it closes. Returns the program's
    // exit status: 0, or 1 when the main form closed before it could be shown.
    int Run();

    // Called by a form that closes.
    void FormClosed(TForm* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QApplication> qt_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

extern TApplication* Application;

// A modal message box without owner: the text, the caption and one OK button. Its loop
// delivers timer ticks while it is open. The message goes to the standard error as well.
void MessageBox(const char* text, const char* caption);

// Masks every floating-point exception for the whole process: a division by zero gives an
// infinity, an invalid operation a NaN, and nothing traps.
void MaskFloatingPointExceptions();

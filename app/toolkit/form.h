// The form of the window toolkit: a top-level window whose aligned children it lays out, with
// its tab chain and its create, close and wheel events.
#pragma once

#include <QPoint>
#include <QWidget>

#include <cstdint>

#include "orbit/input_types.h"

enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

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
    // Makes the shown form's native window and those of its native children anew, at the same
    // place and size: they take what the window system says of the screen from scratch.
    void RemakeNativeWindow();

signals:
    void OnCreate(QObject* Sender);
    void OnClose(QObject* Sender, TCloseAction& Action);
    void OnMouseWheel(QObject* Sender, TShiftState Shift, int WheelDelta, QPoint MousePos,
                      bool& Handled);
    // The form has closed, after its OnClose.
    void FormClosed(TForm* form);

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
    // The wheel's turn not yet run as a notch, less than one notch either way.
    static constexpr int WheelNotch = 120;
    int wheelRemainder_ = 0;
};

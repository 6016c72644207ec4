// The main window: its components, its handlers and the routines they share.
#pragma once

#include <memory>

#include "app/toolkit/toolkit.h"
#include "orbit/scene_state.h"

// A forward declaration is enough here because the form holds the surface only through a
// unique_ptr. The full type is needed where that pointer is destroyed, so the constructor and
// destructor are defined in Unit1.cpp, which includes it.
class ViewSurface;

// The form loader reaches this class through Qt's meta-object data only. The class name must match
// the outermost object of the description, each component needs a property of exactly its own
// name, and each handler has to be a slot declared in this class itself. Renaming any of these
// without the description makes loading throw.
class TForm1 : public TForm {
    Q_OBJECT
    Q_PROPERTY(TTimer* Timer1 MEMBER Timer1)
    Q_PROPERTY(TPanel* Panel1 MEMBER Panel1)
    Q_PROPERTY(TPanel* Panel2 MEMBER Panel2)
    Q_PROPERTY(TButton* Button1 MEMBER Button1)
    Q_PROPERTY(TButton* Button2 MEMBER Button2)
    Q_PROPERTY(TButton* Button3 MEMBER Button3)
    Q_PROPERTY(TButton* Button4 MEMBER Button4)
    Q_PROPERTY(TButton* Button5 MEMBER Button5)
    Q_PROPERTY(TButton* Button6 MEMBER Button6)
    Q_PROPERTY(TLabel* Label1 MEMBER Label1)
    Q_PROPERTY(TLabel* Label2 MEMBER Label2)
    Q_PROPERTY(TLabel* Label3 MEMBER Label3)
    Q_PROPERTY(TButton* Button7 MEMBER Button7)
    Q_PROPERTY(TButton* Button8 MEMBER Button8)
    Q_PROPERTY(TButton* Button9 MEMBER Button9)
    Q_PROPERTY(TButton* Button10 MEMBER Button10)
    Q_PROPERTY(TPanel* Panel3 MEMBER Panel3)
    Q_PROPERTY(TLabel* Label4 MEMBER Label4)
    Q_PROPERTY(TButton* Button11 MEMBER Button11)
    Q_PROPERTY(TButton* Button12 MEMBER Button12)
    Q_PROPERTY(TLabel* Label5 MEMBER Label5)
    Q_PROPERTY(TLabel* Label6 MEMBER Label6)
    Q_PROPERTY(TLabel* Label7 MEMBER Label7)
    Q_PROPERTY(TLabel* Label8 MEMBER Label8)
    Q_PROPERTY(TTimer* Timer2 MEMBER Timer2)
    Q_PROPERTY(TLabel* Label9 MEMBER Label9)

public:
    // The components, filled in by name from the stored description.
    TTimer* Timer1 = nullptr;
    // The drawing surface is made from this panel in FormCreate, so the panel must be loaded
    // before that handler runs.
    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    // Button1 to Button6 steer the camera: zoom in, zoom out, up, down, left, right.
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TButton* Button5 = nullptr;
    TButton* Button6 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    // Button7 to Button12 steer the light, in another order than the camera's: right, up, left,
    // down, zoom out, zoom in.
    TButton* Button7 = nullptr;
    TButton* Button8 = nullptr;
    TButton* Button9 = nullptr;
    TButton* Button10 = nullptr;
    TPanel* Panel3 = nullptr;
    // LookPos rewrites this caption with the eye point at each call.
    TLabel* Label4 = nullptr;
    TButton* Button11 = nullptr;
    TButton* Button12 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    // LightPos rewrites this caption with the light point at each call.
    TLabel* Label8 = nullptr;
    TTimer* Timer2 = nullptr;
    TLabel* Label9 = nullptr;

    // Leaves the component pointers null; they are filled when the description is loaded, which
    // has to come before a handler that uses them.
    TForm1();
    // The view's surface goes before the window's native windows.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The camera's and the light's orbit to their points, with the readouts.
    void LookPos(float& elevation, float& azimuth);
    // Reached from Timer2Timer through a callback given to StepTick. Both angles are passed on by
    // reference to PlaceLight, and the label is written afterwards so that it shows the new point.
    void LightPos(float& elevation, float& azimuth);
    // Forwards the shared SceneState to the free function of the same name without checking for a
    // surface; Timer1Timer makes that check before it calls this.
    Q_INVOKABLE void Draw();
    Q_INVOKABLE void Svet();

public slots:
    // The order matters: the state is reset, the surface is made, its handle gets a pixel format,
    // and only then does rendering start on it. If the format cannot be set, the form closes and
    // returns before a context is requested.
    void FormCreate(QObject* Sender);
    // Ends rendering while the surface still exists, then clears both handles, and releases the
    // surface last. Action is left as it came.
    void FormClose(QObject* Sender, TCloseAction& Action);
    // Passes only Shift and WheelDelta on to the scene; MousePos is not used and Handled keeps the
    // caller's value.
    void FormMouseWheel(QObject* Sender, TShiftState Shift, int WheelDelta, QPoint MousePos,
                        bool& Handled);
    // Records the position for a press of any mouse button, since Button is not looked at.
    void Panel1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Panel1MouseMove(QObject* Sender, TShiftState Shift, int X, int Y);
    // Has nothing to do, but a description that names it as a handler loads only while the slot
    // exists.
    void Panel1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Runs for the panel's event and also as the callback that FormCreate hands to StartRendering.
    // The size comes from the surface, or from the panel's device pixels when there is none.
    void Panel1Resize(QObject* Sender);
    // The press and release slots of the twelve buttons get their bodies from the HOLD_BUTTON
    // macro in Unit1.cpp. They only set or clear a flag in SceneState, so the movement itself
    // happens in Timer2Timer's step and not in the event.
    void Button1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button2MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button2MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button3MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button3MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button4MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button4MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button5MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button5MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button6MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button6MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button7MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button7MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button8MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button8MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button9MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button9MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button10MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button10MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button11MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button11MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button12MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button12MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Timer1Timer(QObject* Sender);
    // Advances the scene and refreshes the readouts but does not draw; the picture follows at the
    // next Timer1Timer that can draw.
    void Timer2Timer(QObject* Sender);

private:
    // The view panel's drawing surface, from the create handler to the close handler.
    std::unique_ptr<ViewSurface> viewSurface_;
};

// Starts as null, and constructing a TForm1 does not set it.
extern TForm1* Form1;

// Chooses and sets the pixel format of the view's surface; false after the failure has been
// shown to the user.
bool SetupPixelFormat(PanelDCHandle dc);

#include "app/Unit1.h"

#include "app/view/view_surface.h"
#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"

TForm1* Form1 = nullptr;

namespace {

void ShowPosition(TLabel* label, const float* point) {
    label->SetCaption(PositionText(point[0], point[1], point[2], DecimalSeparator()));
}

}  // namespace

bool SetupPixelFormat(PanelDCHandle dc) {
    if (const char* failure = SetUpPixelFormat(dc)) {
        MessageBox(failure, "Error");
        return false;
    }
    return true;
}

void TForm1::FormCreate(QObject* Sender) {
    ResetSceneState();
    viewSurface_ = ViewSurface::Of(Panel1);
    SceneState.PanelDC = viewSurface_->DC();
    if (!SetupPixelFormat(SceneState.PanelDC)) {
        Close();
        return;
    }
    SceneState.RenderContext =
        StartRendering(SceneState.PanelDC, [this, Sender] { Panel1Resize(Sender); });
}

TForm1::TForm1() = default;
TForm1::~TForm1() = default;

void TForm1::FormClose(QObject*, TCloseAction&) {
    EndRendering(SceneState.PanelDC, SceneState.RenderContext);
    // A tick still dispatched after this finds no surface and no context and draws nothing,
    // instead of reaching what has been given back.
    SceneState.RenderContext = nullptr;
    SceneState.PanelDC = nullptr;
    viewSurface_.reset();
}

void TForm1::FormMouseWheel(QObject*, TShiftState Shift, int WheelDelta, QPoint, bool&) {
    ApplyWheel(SceneState, Shift, WheelDelta);
}

void TForm1::Panel1MouseDown(QObject*, TMouseButton, TShiftState, int X, int Y) {
    RecordPointer(SceneState, X, Y);
}

void TForm1::Panel1MouseMove(QObject*, TShiftState Shift, int X, int Y) {
    ApplyPointerMove(SceneState, Shift, X, Y);
}

void TForm1::Panel1MouseUp(QObject*, TMouseButton, TShiftState, int, int) {}

void TForm1::Panel1Resize(QObject*) {
    // Without a surface (its native window comes into being for it, and after the close
    // handler) the viewport is set on no context, which does nothing.
    const ViewBuffers buffers =
        viewSurface_ != nullptr ? viewSurface_->Resize() : DevicePixelsOf(Panel1);
    ApplyViewport(buffers.width, buffers.height);
}

// Each button holds one flag: set by a press of any mouse button, cleared by a release.
#define HOLD_BUTTON(button, flag)                                                   \
    void TForm1::button##MouseDown(QObject*, TMouseButton, TShiftState, int, int) { \
        SceneState.flag = true;                                                     \
    }                                                                               \
    void TForm1::button##MouseUp(QObject*, TMouseButton, TShiftState, int, int) {   \
        SceneState.flag = false;                                                    \
    }

HOLD_BUTTON(Button1, CameraZoomInHeld)
HOLD_BUTTON(Button2, CameraZoomOutHeld)
HOLD_BUTTON(Button3, CameraUpHeld)
HOLD_BUTTON(Button4, CameraDownHeld)
HOLD_BUTTON(Button5, CameraLeftHeld)
HOLD_BUTTON(Button6, CameraRightHeld)
HOLD_BUTTON(Button7, LightRightHeld)
HOLD_BUTTON(Button8, LightUpHeld)
HOLD_BUTTON(Button9, LightLeftHeld)
HOLD_BUTTON(Button10, LightDownHeld)
HOLD_BUTTON(Button11, LightZoomOutHeld)
HOLD_BUTTON(Button12, LightZoomInHeld)

#undef HOLD_BUTTON

// A view without a surface or without pixels (a window too short for it) draws nothing.
void TForm1::Timer1Timer(QObject*) {
    if (CanDraw(SceneState.PanelDC)) Draw();
}

void TForm1::Timer2Timer(QObject*) {
    StepTick(
        SceneState, [this](float& e, float& a) { LookPos(e, a); },
        [this](float& e, float& a) { LightPos(e, a); });
}

void TForm1::LookPos(float& elevation, float& azimuth) {
    PlaceCamera(SceneState, elevation, azimuth);
    ShowPosition(Label4, SceneState.EyePoint);
}

void TForm1::LightPos(float& elevation, float& azimuth) {
    PlaceLight(SceneState, elevation, azimuth);
    ShowPosition(Label8, SceneState.LightPoint);
}

void TForm1::Draw() { ::Draw(SceneState); }

void TForm1::Svet() { ::Svet(SceneState); }

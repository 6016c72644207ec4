#include "app/Unit1.h"

#include <QGuiApplication>

#include "app/platform/wayland_surface.h"

#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "render/driver_start.h"
#include "render/frame.h"
#include "render/surface.h"
#include "render/view_setup.h"

TForm1* Form1 = nullptr;

namespace {

void* XDisplay() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

// A new scale of the view's surface is a new size in device pixels.
void FollowTheViewsScale(TPanel* panel) {
    FollowOutputScale(panel, [panel] { emit panel->OnResize(panel); });
}

// The drawing surface of the panel's own native window, on X11 or on Wayland.
PanelDCHandle GetPanelDC(TPanel* panel) {
    const unsigned long window = panel->Handle();
    if (const WaylandSurface wayland = WaylandSurfaceOf(panel); wayland.surface) {
        FollowTheViewsScale(panel);
        const WaylandViewBuffers buffers = ViewBuffersOf(panel);
        return GetWaylandDC(wayland.display, wayland.surface, buffers.width, buffers.height,
                            buffers.scale);
    }
    return GetDC(RenderingXDisplay(XDisplay()), window);
}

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
    SceneState.PanelDC = GetPanelDC(Panel1);
    if (!SetupPixelFormat(SceneState.PanelDC)) {
        Close();
        return;
    }
    SceneState.RenderContext =
        StartRendering(SceneState.PanelDC, [this, Sender] { Panel1Resize(Sender); });
    FollowNativeSurface(
        Panel1, [this] { LetGoOfTheViewsSurface(); }, [this] { DrawOnTheViewsNewSurface(); });
    WatchForAStaleScale(this, [this] { RemakeAtTheOutputsScale(); });
}

TForm1::~TForm1() {
    if (Panel1 != nullptr) StopFollowingNativeSurface(Panel1);
}

void TForm1::LetGoOfTheViewsSurface() {
    DetachWaylandSurface(SceneState.PanelDC);
    StopFollowingOutputScale(Panel1);
}

void TForm1::DrawOnTheViewsNewSurface() {
    const WaylandSurface wayland = WaylandSurfaceOf(Panel1);
    if (wayland.surface == nullptr || SceneState.PanelDC == nullptr) return;
    FollowTheViewsScale(Panel1);
    const WaylandViewBuffers buffers = ViewBuffersOf(Panel1);
    if (AttachWaylandSurface(SceneState.PanelDC, SceneState.RenderContext, wayland.surface,
                             buffers.width, buffers.height, buffers.scale))
        ApplyViewport(buffers.width, buffers.height);
}

void TForm1::RemakeAtTheOutputsScale() {
    // The view's surface goes with the native windows: what was made on it goes first.
    LetGoOfTheViewsSurface();
    RemakeNativeWindow();
    Panel1->Handle();  // the panel's new native window, watched as the old one was
    DrawOnTheViewsNewSurface();
}

void TForm1::FormClose(QObject*, TCloseAction&) {
    EndRendering(SceneState.PanelDC, SceneState.RenderContext);
    // A tick still dispatched after this finds no surface and no context and draws nothing,
    // instead of reaching what has been given back.
    SceneState.RenderContext = nullptr;
    SceneState.PanelDC = nullptr;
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
    const WaylandViewBuffers buffers = ViewBuffersOf(Panel1);
    ResizeDC(SceneState.PanelDC, buffers.width, buffers.height, buffers.scale);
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

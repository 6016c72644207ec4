// The one record of the viewer's state: both orbits, their points, the hold flags of the
// twelve buttons, the last pointer position on the view and the two rendering handles.
#pragma once

// Opaque handles of the rendering code: the view panel's drawing surface and its GL context.
struct PanelDeviceContext;
using PanelDCHandle = PanelDeviceContext*;
using RenderContextHandle = void*;

struct TSceneState {
    RenderContextHandle RenderContext;
    PanelDCHandle PanelDC;
    float CameraRadius;
    float LightRadius;
    float CameraElevation;
    float CameraAzimuth;
    float EyePoint[3];
    float LightPoint[4];  // x, y, z, w, handed to GL as one 4-vector
    float LightElevation;
    float LightAzimuth;
    bool CameraUpHeld;
    bool CameraDownHeld;
    bool CameraLeftHeld;
    bool CameraRightHeld;
    bool CameraZoomInHeld;
    bool CameraZoomOutHeld;
    bool LightUpHeld;
    bool LightDownHeld;
    bool LightLeftHeld;
    bool LightRightHeld;
    bool LightZoomInHeld;
    bool LightZoomOutHeld;
    float LastMouseX;
    float LastMouseY;
};

// The program's one instance; zero before ResetSceneState runs.
extern TSceneState SceneState;

// Start values: flags false, angles 0, radii 20, both points at (0, 0, 20). Leaves the last
// pointer position, the light's w and the handles as they are.
void ResetSceneState(TSceneState& state = SceneState);

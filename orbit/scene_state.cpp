/*
 * Defines the shared scene state and resets it in place, setting radii and angles before the
 * points that depend on them.
 */
#include "orbit/scene_state.h"

#include "orbit/orbit.h"

TSceneState SceneState;

void ResetSceneState(TSceneState& state) {
    state.CameraUpHeld = false;
    state.CameraDownHeld = false;
    state.CameraLeftHeld = false;
    state.CameraRightHeld = false;
    state.CameraZoomInHeld = false;
    state.CameraZoomOutHeld = false;
    state.LightUpHeld = false;
    state.LightDownHeld = false;
    state.LightLeftHeld = false;
    state.LightRightHeld = false;
    state.LightZoomInHeld = false;
    state.LightZoomOutHeld = false;

    state.CameraElevation = 0;
    state.CameraAzimuth = 0;
    state.CameraRadius = 20;
    state.LightRadius = 20;

    // Written directly, not computed from the orbit.
    state.EyePoint[0] = 0;
    state.EyePoint[1] = 0;
    // Follows the radius set above; a nonzero camera start angle would not reach EyePoint.
    state.EyePoint[2] = state.CameraRadius;

    state.LightElevation = 0;
    state.LightAzimuth = 0;
    // Reads both light angles and LightRadius, so it must come after them or LightPoint would
    // reflect stale values.
    OrbitToPoint(state.LightElevation, state.LightAzimuth, state.LightRadius, state.LightPoint);
}

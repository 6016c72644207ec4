// Orbit arithmetic: an orbit to a point, the step rows of the held buttons, and the mouse
// drag and wheel. Every sum and product is formed in extended precision from the float
// operands and rounded to float only where it is stored.
#pragma once

#include "orbit/extended.h"
#include "orbit/input_types.h"
#include "orbit/scene_state.h"

// The clamp compares against this value; the bound written back is the float nearest to it.
inline constexpr Extended ElevationLimit = 1.570795_ext;
inline constexpr float ElevationBound = 1.570795f;  // exactly 1.5707950592041015625

// Limits an elevation to +-ElevationBound; a NaN elevation becomes the upper bound.
void ClampElevation(float& elevation);

// Writes x, y, z of the point on the orbit to point[0..2]:
// x = cos(e) * (sin(a) * r), y = sin(e) * r, z = cos(e) * (cos(a) * r).
void OrbitToPoint(float elevation, float azimuth, float radius, float* point);

// Rows 1 to 6 of the step tick: the camera's Up, Down, Left, Right, "+" and "-".
void ApplyCameraSteps(TSceneState& state);
// Rows 7 to 12: the light's Up, Down, Left, Right, "+" and "-".
void ApplyLightSteps(TSceneState& state);

// The orbit work of the window's LookPos and LightPos: the elevation clamped where it is
// stored, then the camera's orbit to EyePoint or the light's to LightPoint (x, y, z).
void PlaceCamera(TSceneState& state, float& elevation, float azimuth);
void PlaceLight(TSceneState& state, float& elevation, float azimuth);

// One tick of the step timer, in its order: the camera's rows, lookPos(elevation, azimuth)
// for the camera's point and readout, the light's rows, lightPos(elevation, azimuth) for the
// light's. The window passes its LookPos and LightPos.
template <class LookPos, class LightPos>
void StepTick(TSceneState& state, LookPos&& lookPos, LightPos&& lightPos) {
    ApplyCameraSteps(state);
    lookPos(state.CameraElevation, state.CameraAzimuth);
    ApplyLightSteps(state);
    lightPos(state.LightElevation, state.LightAzimuth);
}

// The same tick with the points only, readouts aside.
void StepTick(TSceneState& state);

// Mouse on the view: a press records the position; a move applies the drags of the held
// left and right buttons from the last recorded position and records the new one.
void RecordPointer(TSceneState& state, int x, int y);
void ApplyPointerMove(TSceneState& state, TShiftState shift, int x, int y);

// One run of the wheel handler: only the sign of the delta and the held buttons count.
void ApplyWheel(TSceneState& state, TShiftState shift, int wheelDelta);

/*
 * Turns held buttons, pointer drags and wheel runs into changes of two orbits, the camera's and
 * the light's, each kept in the scene state as elevation, azimuth and radius. Input functions
 * change these values alone; EyePoint and LightPoint follow when PlaceCamera and PlaceLight run,
 * as StepTick does after each half's steps. An elevation dragged past its bound therefore stays
 * there until the next placement clamps it.
 */
#include "orbit/orbit.h"

#include "orbit/orbit_point.h"

namespace {

// Radians per tick. Kept in extended precision so that 0.1 is not rounded to float before the sum.
constexpr Extended AngleStep = 0.1_ext;
constexpr Extended CameraRadiusStep = 0.5_ext;
// Gates the step, not its result: 5.2 may still go down to 4.7, and zooming in then stops.
constexpr float CameraRadiusFloor = 5;
constexpr Extended LightRadiusStep = 0.6_ext;
constexpr float LightRadiusFloor = 3;

// Pointer distance per radian: 25 across turns the azimuth by 2.5.
constexpr Extended DragScale = 10;
constexpr Extended CameraWheelStep = 0.2_ext;
constexpr Extended LightWheelStep = 0.35_ext;

// Adds in extended precision and stores the float nearest to the sum.
void Add(float& target, Extended step) { target = static_cast<float>(Extended{target} + step); }

// A zoom-in step only from a radius strictly above its floor (a NaN radius stays as it is).
void StepTowardFloor(float& radius, Extended step, float floor) {
    if (radius > floor) Add(radius, -step);
}

}  // namespace

void ClampElevation(float& elevation) {
    // The negated test sends a NaN elevation to the upper bound as well.
    if (!(Extended{elevation} <= ElevationLimit)) elevation = ElevationBound;
    // The float bound lies slightly outside the extended limit, so a value already at a bound is
    // rewritten as itself and repeated clamping changes nothing.
    if (-ElevationLimit > Extended{elevation}) elevation = -ElevationBound;
}

void OrbitToPoint(float elevation, float azimuth, float radius, float* point) {
    OrbitToPointIn<Extended>(elevation, azimuth, radius, point);
}

// Rows are independent and run in order, so opposite buttons held together both apply.
void ApplyCameraSteps(TSceneState& s) {
    if (s.CameraUpHeld) Add(s.CameraElevation, AngleStep);
    if (s.CameraDownHeld) Add(s.CameraElevation, -AngleStep);
    if (s.CameraLeftHeld) Add(s.CameraAzimuth, -AngleStep);
    if (s.CameraRightHeld) Add(s.CameraAzimuth, AngleStep);
    if (s.CameraZoomInHeld) StepTowardFloor(s.CameraRadius, CameraRadiusStep, CameraRadiusFloor);
    if (s.CameraZoomOutHeld) Add(s.CameraRadius, CameraRadiusStep);
}

void ApplyLightSteps(TSceneState& s) {
    if (s.LightUpHeld) Add(s.LightElevation, AngleStep);
    if (s.LightDownHeld) Add(s.LightElevation, -AngleStep);
    if (s.LightLeftHeld) Add(s.LightAzimuth, -AngleStep);
    if (s.LightRightHeld) Add(s.LightAzimuth, AngleStep);
    if (s.LightZoomInHeld) StepTowardFloor(s.LightRadius, LightRadiusStep, LightRadiusFloor);
    if (s.LightZoomOutHeld) Add(s.LightRadius, LightRadiusStep);
}

// The elevation is a reference so that the clamp outlasts this call and later steps start from the
// bound.
void PlaceCamera(TSceneState& s, float& elevation, float azimuth) {
    ClampElevation(elevation);
    OrbitToPoint(elevation, azimuth, s.CameraRadius, s.EyePoint);
}

void PlaceLight(TSceneState& s, float& elevation, float azimuth) {
    ClampElevation(elevation);
    OrbitToPoint(elevation, azimuth, s.LightRadius, s.LightPoint);
}

void StepTick(TSceneState& s) {
    StepTick(
        s, [&s](float& e, float a) { PlaceCamera(s, e, a); },
        [&s](float& e, float a) { PlaceLight(s, e, a); });
}

void RecordPointer(TSceneState& s, int x, int y) {
    s.LastMouseX = static_cast<float>(x);
    s.LastMouseY = static_cast<float>(y);
}

void ApplyPointerMove(TSceneState& s, TShiftState shift, int x, int y) {
    const float dx = static_cast<float>((static_cast<Extended>(x) - s.LastMouseX) / DragScale);
    const float dy = static_cast<float>((static_cast<Extended>(y) - s.LastMouseY) / DragScale);
    if (shift.Contains(ssLeft)) {
        Add(s.CameraElevation, dy);
        Add(s.CameraAzimuth, dx);
    }
    // Not an else: with both buttons held one move turns both orbits. The light's elevation takes
    // the opposite sign.
    if (shift.Contains(ssRight)) {
        Add(s.LightElevation, -Extended{dy});
        Add(s.LightAzimuth, dx);
    }
    // Recorded with no button held too, so a later drag does not start with a jump.
    RecordPointer(s, x, y);
}

void ApplyWheel(TSceneState& s, TShiftState shift, int wheelDelta) {
    const bool left = shift.Contains(ssLeft);
    const bool right = shift.Contains(ssRight);
    // With both buttons held both radii change.
    if (wheelDelta > 0 && left) Add(s.CameraRadius, CameraWheelStep);
    if (wheelDelta < 0 && left) StepTowardFloor(s.CameraRadius, CameraWheelStep, CameraRadiusFloor);
    if (wheelDelta > 0 && right) Add(s.LightRadius, LightWheelStep);
    if (wheelDelta < 0 && right) StepTowardFloor(s.LightRadius, LightWheelStep, LightRadiusFloor);
}

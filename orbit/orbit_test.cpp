/*
 * Checks the orbit arithmetic against exact float results, so a change in rounding, in the order
 * of steps or in the precision of a sum shows up as a failure. The tests set up a scene state,
 * press flags or feed pointer and wheel input, then compare the stored values. Ticks go through
 * StepTick without readouts, which steps, clamps and places both orbits; drags and wheel runs
 * change the values alone, so a test that needs the clamp or a new point must tick afterwards.
 */
#include "orbit/orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The orbit half of one step tick (the readouts are the window's).
void Tick(TSceneState& s) { StepTick(s); }

// Runs whole ticks, so the clamp and both placements happen after every step and not just once at
// the end.
void Ticks(TSceneState& s, int n) {
    for (int i = 0; i < n; ++i) Tick(s);
}

// Gives every test a freshly reset state. The braces matter as well: ResetSceneState leaves some
// fields alone, such as the last pointer position, and these need a defined value before a drag
// can be measured from them.
class OrbitTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSceneState(s); }
    TSceneState s{};
};

// Compares for equality without a tolerance. Negative zero equals zero here, so tests that care
// about the sign of a zero check signbit themselves.
void ExpectPoint(const float* p, float x, float y, float z) {
    EXPECT_EQ(p[0], x);
    EXPECT_EQ(p[1], y);
    EXPECT_EQ(p[2], z);
}

TEST(SceneStateReset, GivesStartValuesAndKeepsPointerLightWAndHandles) {
    TSceneState s;
    std::memset(&s, 0x5a, sizeof s);  // anything but the start values
    // Set after the fill, because these three values have to come through the reset unchanged.
    s.LastMouseX = 12;
    s.LastMouseY = -3;
    s.LightPoint[3] = 7;
    ResetSceneState(s);

    ExpectPoint(s.EyePoint, 0, 0, 20);
    ExpectPoint(s.LightPoint, 0, 0, 20);
    EXPECT_FALSE(std::signbit(s.LightPoint[0]));
    EXPECT_EQ(s.CameraRadius, 20);
    EXPECT_EQ(s.LightRadius, 20);
    EXPECT_EQ(s.CameraElevation, 0);
    EXPECT_EQ(s.CameraAzimuth, 0);
    EXPECT_EQ(s.LightElevation, 0);
    EXPECT_EQ(s.LightAzimuth, 0);
    // Walks the hold flags from the first one by index, which relies on the twelve lying next to
    // each other in the state.
    const bool* flags = &s.CameraUpHeld;
    for (int i = 0; i < 12; ++i) EXPECT_FALSE(flags[i]) << "flag " << i;
    EXPECT_EQ(s.LastMouseX, 12);
    EXPECT_EQ(s.LastMouseY, -3);
    EXPECT_EQ(s.LightPoint[3], 7);
}

TEST(SceneStateLayout, LightPointIsFourConsecutiveFloatsAndFlagsFollowInOrder) {
    EXPECT_EQ(sizeof(TSceneState::LightPoint), 4 * sizeof(float));
    // A distance of 11 from the first flag to the last leaves room for exactly twelve one-byte
    // flags without gaps.
    EXPECT_EQ(offsetof(TSceneState, LightZoomOutHeld) - offsetof(TSceneState, CameraUpHeld), 11u);
}

// At zero angles both sines are 0 and both cosines 1, so the whole radius of 20 falls on z and a
// tick reproduces the reset points.
TEST_F(OrbitTest, FirstTickWithNothingHeldLeavesBothPointsAtStart) {
    Tick(s);
    ExpectPoint(s.EyePoint, 0, 0, 20);
    EXPECT_FALSE(std::signbit(s.EyePoint[0]));
    EXPECT_FALSE(std::signbit(s.EyePoint[1]));
    ExpectPoint(s.LightPoint, 0, 0, 20);
}

TEST_F(OrbitTest, OneCameraUpTick) {
    s.CameraUpHeld = true;
    Tick(s);
    EXPECT_EQ(s.CameraElevation, 0.100000001490116f);
    // With azimuth 0, y is 20 * sin(0.1) and z is 20 * cos(0.1); x stays 0.
    ExpectPoint(s.EyePoint, 0, 1.99666834f, 19.9000835f);
}

TEST_F(OrbitTest, OneLightLeftTick) {
    s.LightLeftHeld = true;
    Tick(s);
    EXPECT_EQ(s.LightAzimuth, -0.100000001490116f);
    // With elevation 0 its cosine is 1, so x is 20 * sin(-0.1), and z is the same as for a
    // positive turn.
    ExpectPoint(s.LightPoint, -1.99666834f, 0, 19.9000835f);
}

TEST_F(OrbitTest, SixteenthUpStepIsClampedInTheSameTick) {
    s.CameraUpHeld = true;
    Ticks(s, 15);
    // The last tick is taken apart here: the rows run alone first, so that the value before the
    // clamp, 1.6 with the rounding of sixteen sums, can be seen.
    ApplyCameraSteps(s);
    EXPECT_EQ(s.CameraElevation, 1.60000026f);
    ClampElevation(s.CameraElevation);
    EXPECT_EQ(s.CameraElevation, 1.5707950592041015625f);
    OrbitToPoint(s.CameraElevation, s.CameraAzimuth, s.CameraRadius, s.EyePoint);
    // The bound is just short of a right angle, so z keeps a small positive remainder, about 20 *
    // 0.00000127, instead of reaching 0 or changing sign.
    ExpectPoint(s.EyePoint, 0, 20, 0.0000253518156f);
}

// Steps down start from the clamped value, not from the 1.6 that was cut off: 1.570795 less 0.1 is
// 1.470795, and fifteen steps end near 0.0708 instead of at a multiple of 0.1.
TEST_F(OrbitTest, DownTicksFromTheUpperBoundLeaveTheGridOfTenths) {
    s.CameraElevation = ElevationBound;
    s.CameraDownHeld = true;
    Tick(s);
    EXPECT_EQ(s.CameraElevation, 1.47079504f);
    Ticks(s, 14);
    EXPECT_EQ(s.CameraElevation, 0.0707948431f);
}

// Covers both sides of each bound, the bounds themselves, infinities and NaN. A NaN of either sign
// ends at the upper bound, because it fails the first comparison and then holds an ordinary number
// for the second.
TEST(ElevationClamp, Cases) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, out;
    } cases[] = {
        {0, 0},
        {1.57079494f, 1.57079494f},  // largest float below the bound: untouched
        {1.5707950592041015625f, 1.5707950592041015625f},
        {1.60000026f, 1.5707950592041015625f},
        {4.5f, 1.5707950592041015625f},
        {inf, 1.5707950592041015625f},
        {nan, 1.5707950592041015625f},
        {-nan, 1.5707950592041015625f},
        {-1.57079494f, -1.57079494f},
        {-1.5707950592041015625f, -1.5707950592041015625f},
        {-1.6f, -1.5707950592041015625f},
        {-inf, -1.5707950592041015625f},
    };
    for (const Case& c : cases) {
        float e = c.in;
        ClampElevation(e);
        EXPECT_EQ(e, c.out) << "from " << c.in;
    }
}

TEST(OrbitPoint, AtTheLowerBoundAndAnUnwrappedAzimuth) {
    float p[3];
    // OrbitToPoint does not clamp, so the bound is passed in directly; y is then the full radius
    // downwards.
    OrbitToPoint(-ElevationBound, 0, 20, p);
    ExpectPoint(p, 0, -20, 0.0000253518156f);

    TSceneState s{};
    ResetSceneState(s);
    s.CameraRightHeld = true;
    Ticks(s, 100);
    // The sum of a hundred rounded steps, slightly more than 10. The point uses it as it is: x is
    // 20 * sin(10) and z is 20 * cos(10).
    EXPECT_EQ(s.CameraAzimuth, 10.0000019f);  // never brought back into a range
    ExpectPoint(s.EyePoint, -10.8804541f, 0, -16.7814102f);
}

// The floor is tested before the step. From 20 the camera lands exactly on 5 after thirty steps of
// 0.5 and stays, while the light is still above 3 after twenty-eight steps of 0.6, so the next one
// takes it to about 2.6. Extra ticks in the table show that nothing moves after that.
TEST(ZoomButtons, StopAtTheirFloors) {
    struct Case {
        const char* what;
        bool camera;
        float start;
        int ticks;
        float after;
    } cases[] = {
        {"camera + from 20", true, 20, 30, 5},
        {"camera + stays at 5", true, 20, 40, 5},
        {"camera + from 5.2", true, 5.19999981f, 1, 4.69999981f},
        {"camera + below the floor", true, 5.19999981f, 5, 4.69999981f},
        {"light + from 20", false, 20, 29, 2.59999371f},
        {"light + stays", false, 20, 35, 2.59999371f},
        {"light + from 3", false, 3, 3, 3},
        {"light + from 3.2", false, 3.20000005f, 1, 2.60000014f},
        {"light + below the floor", false, 3.20000005f, 4, 2.60000014f},
    };
    for (const Case& c : cases) {
        TSceneState s{};
        ResetSceneState(s);
        (c.camera ? s.CameraRadius : s.LightRadius) = c.start;
        (c.camera ? s.CameraZoomInHeld : s.LightZoomInHeld) = true;
        Ticks(s, c.ticks);
        EXPECT_EQ(c.camera ? s.CameraRadius : s.LightRadius, c.after) << c.what;
    }
}

TEST(ZoomButtons, FartherHasNoUpperLimit) {
    TSceneState s{};
    ResetSceneState(s);
    // Floats near a million are 0.0625 apart, so steps of 0.5 are exact and four of them add
    // exactly 2.
    s.CameraRadius = 1e6f;
    s.CameraZoomOutHeld = true;
    Ticks(s, 4);
    EXPECT_EQ(s.CameraRadius, 1e6f + 2);
}

// A hold flag and an orbit value of the scene state, named in the tables below.
using Flag = bool TSceneState::*;
using Value = float TSceneState::*;

// The first row's sum is rounded to float before the second row undoes it. From 0, up gives
// 0.100000001490116 and down takes off the extended 0.1, leaving 1.49e-9. At the floor the zoom-in
// row is blocked while zoom-out still runs, so 5 becomes 5.5.
TEST(OppositeButtons, CancelOnlyAsFarAsRoundingAllows) {
    struct Case {
        const char* what;
        Flag first;
        Flag second;
        Value value;
        float start, afterOne;
    } cases[] = {
        {"camera up with down", &TSceneState::CameraUpHeld, &TSceneState::CameraDownHeld,
         &TSceneState::CameraElevation, 0, 1.49011614e-9f},
        {"camera left with right", &TSceneState::CameraLeftHeld, &TSceneState::CameraRightHeld,
         &TSceneState::CameraAzimuth, 0, -1.49011614e-9f},
        {"camera zoom pair at the floor", &TSceneState::CameraZoomInHeld,
         &TSceneState::CameraZoomOutHeld, &TSceneState::CameraRadius, 5, 5.5f},
        {"camera zoom pair above the floor", &TSceneState::CameraZoomInHeld,
         &TSceneState::CameraZoomOutHeld, &TSceneState::CameraRadius, 20, 20},
        {"light zoom pair at the floor", &TSceneState::LightZoomInHeld,
         &TSceneState::LightZoomOutHeld, &TSceneState::LightRadius, 3, 3.5999999f},
    };
    for (const Case& c : cases) {
        TSceneState s{};
        ResetSceneState(s);
        s.*c.value = c.start;
        s.*c.first = true;
        s.*c.second = true;
        Tick(s);
        EXPECT_EQ(s.*c.value, c.afterOne) << c.what;
        // The result has to be stable: 5.5 goes down to 5 and up to 5.5 again, and the tiny angle
        // remainder vanishes in the next rounded sum and comes back.
        Tick(s);
        EXPECT_EQ(s.*c.value, c.afterOne) << c.what << ", second tick";
    }
}

// Guards against a flag wired to the wrong value, sign or orbit: one flag is held for one tick and
// all six orbit values are compared.
TEST(StepRows, EachFlagMovesItsOwnValueOnly) {
    struct Case {
        Flag flag;
        Value value;
        float after;
    } cases[] = {
        {&TSceneState::CameraUpHeld, &TSceneState::CameraElevation, 0.1f},
        {&TSceneState::CameraDownHeld, &TSceneState::CameraElevation, -0.1f},
        {&TSceneState::CameraLeftHeld, &TSceneState::CameraAzimuth, -0.1f},
        {&TSceneState::CameraRightHeld, &TSceneState::CameraAzimuth, 0.1f},
        {&TSceneState::CameraZoomInHeld, &TSceneState::CameraRadius, 19.5f},
        {&TSceneState::CameraZoomOutHeld, &TSceneState::CameraRadius, 20.5f},
        {&TSceneState::LightUpHeld, &TSceneState::LightElevation, 0.1f},
        {&TSceneState::LightDownHeld, &TSceneState::LightElevation, -0.1f},
        {&TSceneState::LightLeftHeld, &TSceneState::LightAzimuth, -0.1f},
        {&TSceneState::LightRightHeld, &TSceneState::LightAzimuth, 0.1f},
        {&TSceneState::LightZoomInHeld, &TSceneState::LightRadius, 19.3999996f},
        {&TSceneState::LightZoomOutHeld, &TSceneState::LightRadius, 20.6000004f},
    };
    const Value values[] = {&TSceneState::CameraElevation, &TSceneState::CameraAzimuth,
                            &TSceneState::CameraRadius,    &TSceneState::LightElevation,
                            &TSceneState::LightAzimuth,    &TSceneState::LightRadius};
    for (const Case& c : cases) {
        TSceneState s{};
        ResetSceneState(s);
        // Copied before the flag is set, as the reference for the five values that must not move.
        TSceneState start = s;
        s.*c.flag = true;
        Tick(s);
        for (auto v : values)
            EXPECT_EQ(s.*v, v == c.value ? c.after : start.*v)
                << "flag at offset "
                << (reinterpret_cast<char*>(&(s.*c.flag)) - reinterpret_cast<char*>(&s));
    }
}

// Same setup as OrbitTest, under a suite name of its own.
class DragTest : public OrbitTest {};

TEST_F(DragTest, LeftDragTurnsTheCameraFromTheLastRecordedPosition) {
    ApplyPointerMove(s, {ssLeft}, 1, 0);  // measured from (0, 0) at program start
    EXPECT_EQ(s.CameraAzimuth, 0.100000001490116f);
    EXPECT_EQ(s.CameraElevation, 0);

    ResetSceneState(s);
    // Needed after the reset, which keeps the pointer position: without it the next move would be
    // measured from (1, 0), where the first one ended.
    RecordPointer(s, 100, 50);
    ApplyPointerMove(s, {ssLeft}, 125, 50);
    EXPECT_EQ(s.CameraAzimuth, 2.5f);
    EXPECT_EQ(s.LastMouseX, 125);
    EXPECT_EQ(s.LastMouseY, 50);
}

// One move of (5, 10) gives an azimuth change of 0.5 and an elevation change of 1, negative for
// the light. Modifier keys, the middle button and a double click must make no difference.
TEST_F(DragTest, ButtonsAndModifiers) {
    struct Case {
        const char* what;
        TShiftState shift;
        float cameraElevation, lightElevation, azimuths;
    } cases[] = {
        {"no button", {}, 0, 0, 0},
        {"middle button", {ssMiddle}, 0, 0, 0},
        {"modifiers alone", {ssShift, ssCtrl, ssAlt}, 0, 0, 0},
        {"double click", {ssDouble}, 0, 0, 0},
        {"left", {ssLeft}, 1, 0, 0.5f},
        {"left with shift and ctrl", {ssLeft, ssShift, ssCtrl}, 1, 0, 0.5f},
        {"right", {ssRight}, 0, -1, 0.5f},
        {"right with alt", {ssRight, ssAlt}, 0, -1, 0.5f},
        {"both", {ssLeft, ssRight}, 1, -1, 0.5f},
    };
    for (const Case& c : cases) {
        ResetSceneState(s);
        // Brings the pointer back for each case; otherwise the second case would start at (25, 30)
        // and measure no movement.
        RecordPointer(s, 20, 20);
        ApplyPointerMove(s, c.shift, 25, 30);  // 5 px right, 10 px down
        const bool left = c.shift.Contains(ssLeft), right = c.shift.Contains(ssRight);
        EXPECT_EQ(s.CameraElevation, c.cameraElevation) << c.what;
        EXPECT_EQ(s.LightElevation, c.lightElevation) << c.what;
        EXPECT_EQ(s.CameraAzimuth, left ? c.azimuths : 0) << c.what;
        EXPECT_EQ(s.LightAzimuth, right ? c.azimuths : 0) << c.what;
        // The position is recorded in every case, with or without a drag.
        EXPECT_EQ(s.LastMouseX, 25) << c.what;
        EXPECT_EQ(s.LastMouseY, 30) << c.what;
    }
}

// Moving 50 to the left gives -5; the next move covers 2040 from -40 and adds 204, which makes
// 199. Neither the coordinates nor the azimuth are limited.
TEST_F(DragTest, CoordinatesOutsideThePanelCountInFull) {
    RecordPointer(s, 10, 10);
    ApplyPointerMove(s, {ssLeft}, -40, 10);
    EXPECT_EQ(s.CameraAzimuth, -5);
    ApplyPointerMove(s, {ssLeft}, 2000, 10);
    EXPECT_EQ(s.CameraAzimuth, 199);
}

// The drag takes the elevation to 4.5 and back by the same 3. Moves do not clamp, so the tick sees
// only the final 1.5.
TEST_F(DragTest, DownAndBackUpWithinOneStepPeriodNeverShowsTheClamp) {
    s.CameraElevation = 1.5f;
    RecordPointer(s, 0, 100);
    ApplyPointerMove(s, {ssLeft}, 0, 130);
    ApplyPointerMove(s, {ssLeft}, 0, 100);
    Tick(s);
    EXPECT_EQ(s.CameraElevation, 1.5f);
}

// The same drag with a tick in the middle: 4.5 is cut to 1.570795 and the way back subtracts the
// full 3, so the elevation ends at about -1.4292 and not at 1.5.
TEST_F(DragTest, AStepTickBetweenClampsTheIntermediateElevation) {
    s.CameraElevation = 1.5f;
    RecordPointer(s, 0, 100);
    ApplyPointerMove(s, {ssLeft}, 0, 130);
    EXPECT_EQ(s.CameraElevation, 4.5f);
    Tick(s);
    EXPECT_EQ(s.CameraElevation, ElevationBound);
    ApplyPointerMove(s, {ssLeft}, 0, 100);
    EXPECT_EQ(s.CameraElevation, -1.42920494f);
}

class WheelTest : public OrbitTest {};

// Starting from 20, one run moves the camera by 0.2 and the light by 0.35, whatever the size of
// the delta. Without the left or right button, or with a zero delta, both radii stay.
TEST_F(WheelTest, OneRun) {
    struct Case {
        const char* what;
        TShiftState shift;
        int delta;
        float camera, light;
    } cases[] = {
        {"away, left", {ssLeft}, 120, 20.2000008f, 20},
        {"away, right", {ssRight}, 120, 20, 20.3500004f},
        {"away, both", {ssLeft, ssRight}, 120, 20.2000008f, 20.3500004f},
        {"fine wheel, left", {ssLeft}, 1, 20.2000008f, 20},
        {"large delta counts once", {ssLeft, ssRight}, 960, 20.2000008f, 20.3500004f},
        {"toward, both", {ssLeft, ssRight}, -120, 19.7999992f, 19.6499996f},
        {"no button", {}, 120, 20, 20},
        {"middle and modifiers only", {ssMiddle, ssShift, ssCtrl}, -120, 20, 20},
        {"zero delta", {ssLeft, ssRight}, 0, 20, 20},
    };
    for (const Case& c : cases) {
        ResetSceneState(s);
        ApplyWheel(s, c.shift, c.delta);
        EXPECT_EQ(s.CameraRadius, c.camera) << c.what;
        EXPECT_EQ(s.LightRadius, c.light) << c.what;
    }
}

TEST_F(WheelTest, RunsTowardTheUserStopAtTheFloors) {
    // Rounding adds up over the runs: the camera is still just above 5 before the 75th, so that
    // step is taken and ends slightly below the floor.
    for (int i = 0; i < 75; ++i) ApplyWheel(s, {ssLeft}, -120);
    EXPECT_EQ(s.CameraRadius, 4.99999619f);
    // After 48 runs the light is near 3.2, still above 3, so the 49th takes it to about 2.85.
    for (int i = 0; i < 49; ++i) ApplyWheel(s, {ssRight}, -120);
    EXPECT_EQ(s.LightRadius, 2.84998846f);

    // Both radii are below their floors by now, so this run must change neither.
    ApplyWheel(s, {ssLeft, ssRight}, -120);
    s.CameraZoomInHeld = true;  // the "+" button does nothing below its floor either
    Tick(s);
    EXPECT_EQ(s.CameraRadius, 4.99999619f);
    EXPECT_EQ(s.LightRadius, 2.84998846f);
}

// Both radii start one float above their floors, where a step is still allowed in full. This gives
// the smallest values the wheel can reach from above: about 4.8 for the camera and 2.65 for the
// light.
TEST_F(WheelTest, LowestRadiiComeFromOneStepJustAboveTheFloor) {
    s.CameraRadius = 5.00000048f;
    s.LightRadius = 3.00000024f;
    ApplyWheel(s, {ssLeft, ssRight}, -1);
    EXPECT_EQ(s.CameraRadius, 4.80000067f);
    EXPECT_EQ(s.LightRadius, 2.65000033f);
}

}  // namespace

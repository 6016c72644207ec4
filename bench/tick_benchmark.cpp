// The orbit side of the step tick and the readout format, without any window.
//
//   build-release/bench/orbit_benchmarks [--benchmark_filter=...]
//
// StepTick/held:0 is a tick with no button held (the viewer's usual state: the points and their
// texts are still worked out every 40 ms), StepTick/held:1 one with the camera turning left and
// rising and the light turning right and zooming in, so that both readouts change every tick.
// Both start from a turned camera and light, not from the start position, whose zero angles
// take the short way through sinl and cosl.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "orbit/number_format.h"
#include "orbit/orbit.h"
#include "orbit/scene_state.h"

namespace {

// Main window's LookPos/LightPos, the label left out but the text kept as it would be.
void StepTick(TSceneState& s, std::string& cameraText, std::string& lightText) {
    ::StepTick(
        s,
        [&](float& e, float a) {
            PlaceCamera(s, e, a);
            cameraText = PositionText(s.EyePoint[0], s.EyePoint[1], s.EyePoint[2], '.');
        },
        [&](float& e, float a) {
            PlaceLight(s, e, a);
            lightText = PositionText(s.LightPoint[0], s.LightPoint[1], s.LightPoint[2], '.');
        });
}

void HoldSome(TSceneState& s) {
    s.CameraLeftHeld = true;
    s.CameraUpHeld = true;
    s.LightRightHeld = true;
    s.LightZoomInHeld = true;
}

// A view the user has turned to, then the held buttons.
void StartFrom(TSceneState& s, bool held) {
    ResetSceneState(s);
    s.CameraElevation = 0.3f;
    s.CameraAzimuth = -0.7f;
    s.LightElevation = 0.5f;
    s.LightAzimuth = 1.2f;
    if (held) HoldSome(s);
}

void BM_StepTick(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    TSceneState s{};
    StartFrom(s, held);
    std::string cameraText, lightText;
    // 250 ticks are ten seconds of holding; then the state starts over, so that the angles
    // and radii stay in the range a user reaches.
    int ticks = 0;
    for (auto _ : state) {
        StepTick(s, cameraText, lightText);
        benchmark::DoNotOptimize(cameraText.data());
        benchmark::DoNotOptimize(lightText.data());
        benchmark::ClobberMemory();
        if (++ticks == 250) {
            ticks = 0;
            StartFrom(s, held);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(held ? "held" : "idle");
}
BENCHMARK(BM_StepTick)->ArgName("held")->Arg(0)->Arg(1);

// Points of the camera's and the light's orbits at their usual radii.
std::vector<float> OrbitPoints() {
    std::vector<float> points;
    for (float radius : {20.0f, 12.5f, 5.0f, 31.0f})
        for (int i = 0; i < 64; ++i) {
            float point[3];
            const float elevation = -1.5f + 3.0f * static_cast<float>(i % 16) / 15.0f;
            const float azimuth = 0.1f * static_cast<float>(i * 7);
            OrbitToPoint(elevation, azimuth, radius, point);
            points.insert(points.end(), point, point + 3);
        }
    return points;
}

void BM_PositionText(benchmark::State& state) {
    const std::vector<float> points = OrbitPoints();
    const size_t count = points.size() / 3;
    size_t i = 0;
    for (auto _ : state) {
        const float* p = &points[3 * i];
        std::string text = PositionText(p[0], p[1], p[2], '.');
        benchmark::DoNotOptimize(text.data());
        if (++i == count) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionText);

// Both signs, from subnormals to the largest float, with zeros, infinities and NaN: every
// branch of the format (hundredths, whole numbers, exponent form, carries, infinities and NaN).
std::vector<float> SpreadOfValues() {
    std::vector<float> values;
    for (int e = -45; e <= 38; ++e)
        for (float m : {1.0f, 1.234f, 4.995f, 9.96f}) {
            const float v = m * std::pow(10.0f, static_cast<float>(e));
            if (std::isfinite(v)) {
                values.push_back(v);
                values.push_back(-v);
            }
        }
    for (float v : {0.0f, -0.0f, 0.005f, 0.015f, 99.5f, 100.0f, 0.999f,
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
        values.push_back(v);
    return values;
}

void BM_FormatCoordinate(benchmark::State& state) {
    const std::vector<float> values = SpreadOfValues();
    size_t i = 0;
    for (auto _ : state) {
        std::string text = FormatCoordinate(values[i], '.');
        benchmark::DoNotOptimize(text.data());
        if (++i == values.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatCoordinate);

}  // namespace

BENCHMARK_MAIN();

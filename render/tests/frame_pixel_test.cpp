// Real frames from Mesa's software renderer, checked against the scene's geometry and the
// fixed-function lighting worked out here.
#include "render/tests/test_panel_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render_test {
namespace {

struct Vec3 {
    double x, y, z;
};
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalized(Vec3 a) { return (1 / std::sqrt(Dot(a, a))) * a; }

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// A point on an orbit about the origin, placed as the orbit code places the eye and the light.
Vec3 OnOrbit(double elevationDegrees, double azimuthDegrees, double radius = 20) {
    const double e = Radians(elevationDegrees), a = Radians(azimuthDegrees);
    return {std::cos(e) * std::sin(a) * radius, std::sin(e) * radius,
            std::cos(e) * std::cos(a) * radius};
}

// The scene as it stands after the frame's scale of one half: the cube's faces at +-0.75,
// spheres of radius 0.5 at distance 2 from the centre.
constexpr double CubeHalfSide = 0.75;
constexpr double SphereRadius = 0.5;
constexpr double SphereDistance = 2;
constexpr double HalfFieldOfView = 20;  // degrees, vertical

constexpr Rgb Grey{190, 190, 190}, RedFace{190, 0, 0};
constexpr Rgb Red{255, 0, 0}, Green{0, 255, 0}, Yellow{255, 255, 0}, Black{0, 0, 0};

struct Pixel {
    int x, y;
};

// The pixel showing scene point p on a panel of width x height, the camera at eye looking at
// the origin with y up.
Pixel Project(Vec3 eye, Vec3 p, int width, int height) {
    const Vec3 forward = Normalized(-1 * eye);
    const Vec3 side = Normalized(Cross(forward, {0, 1, 0}));
    const Vec3 up = Cross(side, forward);
    const Vec3 d = p - eye;
    const double focal = height / 2.0 / std::tan(Radians(HalfFieldOfView));
    const double x = width / 2.0 + focal * Dot(d, side) / Dot(d, forward);
    const double y = height / 2.0 - focal * Dot(d, up) / Dot(d, forward);
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

// The colour OpenGL's fixed-function lighting gives a point of a surface of the given colour,
// with its outward unit normal, lit by the frame's point light at `light`: colour material
// (ambient = diffuse = colour), scene ambient 0.2, light 0's defaults (diffuse 1, ambient 0,
// no attenuation, spot cut-off 180), no specular since the material's is black. Normals are not
// renormalised, and the model's scale of one half makes them twice as long in eye space: the
// diffuse term is doubled before the clamp.
Rgb Lit(Rgb colour, Vec3 normal, Vec3 point, Vec3 light) {
    const double diffuse = std::max(0.0, Dot(2 * normal, Normalized(light - point)));
    auto channel = [&](int c) {
        return static_cast<int>(std::lround(std::min(1.0, c / 255.0 * (0.2 + diffuse)) * 255));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

bool IsYellowish(Rgb c) { return std::min(c.r, c.g) > c.b + 40; }
bool IsCyanish(Rgb c) { return std::min(c.g, c.b) > c.r + 30; }

// The span of yellow pixels through (x, y) along one axis: its first pixel and its length.
struct Span {
    int start, length;
};
Span YellowSpan(const Image& image, int x, int y, int dx, int dy) {
    auto yellowAt = [&](int i) {
        const int px = x + i * dx, py = y + i * dy;
        return px >= 0 && py >= 0 && px < image.width && py < image.height &&
               IsYellowish(image.At(px, py));
    };
    if (!yellowAt(0)) return {0, 0};
    int low = 0, high = 0;
    while (yellowAt(low - 1)) --low;
    while (yellowAt(high + 1)) ++high;
    return {(dx ? x : y) + low, high - low + 1};
}

using FramePixels = PanelTest;

TEST_F(FramePixels, FirstFrameShowsTheCubeBetweenTheSpheres) {
    Draw(state_);
    const Image frame = ReadFrame();
    const Vec3 eye{0, 0, 20}, light{0, 0, 20};

    // Each probe is a point of the scene, seen from the start position.
    const struct {
        const char* what;
        Vec3 point, normal;
        Rgb colour;
    } probes[] = {
        {"front face, upper left of the yellow sphere", {-0.6, 0.6, CubeHalfSide}, {0, 0, 1}, Grey},
        {"front face, upper right", {0.6, 0.6, CubeHalfSide}, {0, 0, 1}, Grey},
        {"front face, lower left", {-0.6, -0.6, CubeHalfSide}, {0, 0, 1}, Grey},
        {"front face, lower right", {0.6, -0.6, CubeHalfSide}, {0, 0, 1}, Grey},
        {"red sphere's front, left", {-SphereDistance, 0, SphereRadius}, {0, 0, 1}, Red},
        {"green sphere's front, right", {SphereDistance, 0, SphereRadius}, {0, 0, 1}, Green},
    };
    for (const auto& probe : probes) {
        const Pixel p = Project(eye, probe.point, frame.width, frame.height);
        SCOPED_TRACE(testing::Message() << probe.what << " at " << p.x << ", " << p.y);
        EXPECT_TRUE(
            ColourNear(frame.At(p.x, p.y), Lit(probe.colour, probe.normal, probe.point, light)));
    }
    // The yellow sphere stands before the face's centre.
    EXPECT_TRUE(ColourNear(frame.At(frame.width / 2, frame.height / 2), Yellow)) << "panel centre";

    for (const Pixel corner : {Pixel{0, 0}, Pixel{frame.width - 1, 0}, Pixel{0, frame.height - 1},
                               Pixel{frame.width - 1, frame.height - 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << corner.x << ", " << corner.y);
        EXPECT_TRUE(ColourNear(frame.At(corner.x, corner.y), Black, 0));
    }

    // The cyan sphere is behind the cube.
    int cyanPixels = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) cyanPixels += IsCyanish(frame.At(x, y));
    EXPECT_EQ(cyanPixels, 0);
}

TEST_F(FramePixels, SpheresStayRoundAndCentredAtEveryAspect) {
    // The first row is the panel as set up; the others follow a resize of its window.
    const struct {
        int width, height;
    } sizes[] = {{PanelWidth, PanelHeight}, {900, 300}, {300, 500}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        if (size.width != width_ || size.height != height_) {
            Resize(size.width, size.height);
            // Mesa's surface takes the window's size when it is next validated after a swap:
            // in the viewer that is the first frame after the resize, but here the read-back
            // of the last frame has validated it at the old size, so one frame goes first.
            Draw(state_);
        }
        Draw(state_);
        const Image frame = ReadFrame();

        // The yellow sphere is seen head on: a disc about the panel's centre whose radius is
        // the sphere's silhouette, r / sqrt(d^2 - r^2) of the focal length.
        const double focal = frame.height / 2.0 / std::tan(Radians(HalfFieldOfView));
        const double d = 20 - SphereDistance;
        const double diameter =
            2 * focal * SphereRadius / std::sqrt(d * d - SphereRadius * SphereRadius);

        const int cx = frame.width / 2, cy = frame.height / 2;
        const Span across = YellowSpan(frame, cx, cy, 1, 0);
        const Span down = YellowSpan(frame, cx, cy, 0, 1);
        EXPECT_NEAR(across.length, diameter, 2);
        EXPECT_NEAR(down.length, diameter, 2);
        EXPECT_NEAR(across.length, down.length, 2) << "the sphere is not round";
        EXPECT_NEAR(across.start + across.length / 2.0, frame.width / 2.0, 1.5);
        EXPECT_NEAR(down.start + down.length / 2.0, frame.height / 2.0, 1.5);
    }
}

TEST_F(FramePixels, MovingTheCameraKeepsASurfaceColourMovingTheLightChangesIt) {
    // The red face's centre, seen from the right; lit from beside the camera it is neither
    // dark nor saturated, so a small change of the light shows.
    const Vec3 point{CubeHalfSide, 0, 0}, normal{1, 0, 0};
    const struct {
        const char* what;
        Vec3 eye, light;
    } frames[] = {
        {"light 15 degrees right, eye 30 right", OnOrbit(0, 30), OnOrbit(0, 15)},
        {"same light, eye 60 right and 15 up", OnOrbit(15, 60), OnOrbit(0, 15)},
        {"light ahead of the cube, eye 30 right", OnOrbit(0, 30), OnOrbit(0, 0)},
        {"light 60 right, eye 30 right", OnOrbit(0, 30), OnOrbit(0, 60)},
    };
    std::vector<Rgb> seen;
    for (const auto& f : frames) {
        state_.EyePoint[0] = static_cast<float>(f.eye.x);
        state_.EyePoint[1] = static_cast<float>(f.eye.y);
        state_.EyePoint[2] = static_cast<float>(f.eye.z);
        state_.LightPoint[0] = static_cast<float>(f.light.x);
        state_.LightPoint[1] = static_cast<float>(f.light.y);
        state_.LightPoint[2] = static_cast<float>(f.light.z);
        Draw(state_);
        const Image frame = ReadFrame();
        const Pixel p = Project(f.eye, point, frame.width, frame.height);
        seen.push_back(frame.At(p.x, p.y));
        SCOPED_TRACE(testing::Message() << f.what << ", pixel " << p.x << ", " << p.y);
        EXPECT_TRUE(ColourNear(seen.back(), Lit(RedFace, normal, point, f.light)));
    }
    // The same light from two eyes; then two other lights, far enough apart to tell.
    EXPECT_TRUE(ColourNear(seen[1], seen[0]));
    EXPECT_GT(std::abs(seen[2].r - seen[0].r), 4 * ColourTolerance);
    EXPECT_GT(std::abs(seen[3].r - seen[0].r), 4 * ColourTolerance);
}

}  // namespace
}  // namespace render_test

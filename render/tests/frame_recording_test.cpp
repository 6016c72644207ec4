// The frame code against recording stand-ins of the GL and GLU functions it calls, and of the
// buffer swap. This binary links no libGL or libGLU: a GL call the frame code makes without a
// stand-in here fails the link, so the tables below list every call it can make.
#include "render/frame.h"
#include "render/surface.h"
#include "render/tests/allocation_count.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One recorded call. Fixed size, so that recording a frame allocates nothing.
struct RecordedCall {
    std::string_view name;
    std::array<double, 9> args{};
    size_t argCount = 0;
};

struct CallLog {
    std::array<RecordedCall, 256> calls;
    size_t size = 0;
    bool overflowed = false;

    void Add(std::string_view name, std::initializer_list<double> args) {
        if (size == calls.size()) {
            overflowed = true;
            return;
        }
        RecordedCall& call = calls[size++];
        call.name = name;
        call.argCount = 0;
        for (double arg : args) call.args[call.argCount++] = arg;
    }
};

CallLog Log;

}  // namespace

// GLU's quadric is opaque to its users; the stand-in's is this one object.
struct GLUquadric {
    int unused;
};

namespace {

GLUquadric TheQuadric;
constexpr double Quadric = 1;  // how the log names TheQuadric; anything else is 0

double QuadricArg(const GLUquadric* quadric) { return quadric == &TheQuadric ? Quadric : 0; }

double HandleArg(const void* handle) {
    return static_cast<double>(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

extern "C" {

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    Log.Add("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) { Log.Add("glClear", {static_cast<double>(mask)}); }
void glEnable(GLenum cap) { Log.Add("glEnable", {static_cast<double>(cap)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    Log.Add("glViewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                           static_cast<double>(h)});
}
void glMatrixMode(GLenum mode) { Log.Add("glMatrixMode", {static_cast<double>(mode)}); }
void glLoadIdentity() { Log.Add("glLoadIdentity", {}); }
void glPushMatrix() { Log.Add("glPushMatrix", {}); }
void glPopMatrix() { Log.Add("glPopMatrix", {}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { Log.Add("glScalef", {x, y, z}); }
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    Log.Add("glRotated", {angle, x, y, z});
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { Log.Add("glTranslated", {x, y, z}); }
void glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
    Log.Add("glColor3ub", {static_cast<double>(r), static_cast<double>(g), static_cast<double>(b)});
}
void glBegin(GLenum mode) { Log.Add("glBegin", {static_cast<double>(mode)}); }
void glEnd() { Log.Add("glEnd", {}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Log.Add("glNormal3f", {x, y, z}); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { Log.Add("glVertex3d", {x, y, z}); }
// Records the values GL reads from the array when the call is made: three for the spot
// direction, four for a position or a colour.
void glLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    const double l = light, p = pname;
    if (pname == GL_SPOT_DIRECTION)
        Log.Add("glLightfv", {l, p, v[0], v[1], v[2]});
    else
        Log.Add("glLightfv", {l, p, v[0], v[1], v[2], v[3]});
}
void glLightModeli(GLenum pname, GLint param) {
    Log.Add("glLightModeli", {static_cast<double>(pname), static_cast<double>(param)});
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    Log.Add("gluPerspective", {fovy, aspect, zNear, zFar});
}
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz) {
    Log.Add("gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz});
}
GLUquadric* gluNewQuadric() {
    Log.Add("gluNewQuadric", {});
    return &TheQuadric;
}
void gluQuadricDrawStyle(GLUquadric* quadric, GLenum style) {
    Log.Add("gluQuadricDrawStyle", {QuadricArg(quadric), static_cast<double>(style)});
}
void gluSphere(GLUquadric* quadric, GLdouble radius, GLint slices, GLint stacks) {
    Log.Add("gluSphere", {QuadricArg(quadric), radius, static_cast<double>(slices),
                          static_cast<double>(stacks)});
}
void gluDeleteQuadric(GLUquadric* quadric) { Log.Add("gluDeleteQuadric", {QuadricArg(quadric)}); }

}  // extern "C"

void SwapBuffers(PanelDCHandle dc) { Log.Add("SwapBuffers", {HandleArg(dc)}); }

namespace {

struct ExpectedCall {
    std::string_view name;
    std::vector<double> args;
};

std::string Describe(std::string_view name, const double* args, size_t count) {
    std::ostringstream out;
    out.precision(17);
    out << name << '(';
    for (size_t i = 0; i < count; ++i) out << (i ? ", " : "") << args[i];
    out << ')';
    return out.str();
}
std::string Describe(const RecordedCall& c) { return Describe(c.name, c.args.data(), c.argCount); }
std::string Describe(const ExpectedCall& c) {
    return Describe(c.name, c.args.data(), c.args.size());
}

bool Same(const RecordedCall& actual, const ExpectedCall& expected) {
    if (actual.name != expected.name || actual.argCount != expected.args.size()) return false;
    for (size_t i = 0; i < actual.argCount; ++i)
        if (actual.args[i] != expected.args[i]) return false;
    return true;
}

// The log against the expected calls, exactly and in order; a mismatch names the first
// differing call with the calls before it.
testing::AssertionResult LogIs(const std::vector<ExpectedCall>& expected) {
    if (Log.overflowed) return testing::AssertionFailure() << "more calls than the log holds";
    const size_t common = std::min(Log.size, expected.size());
    size_t first = 0;
    while (first < common && Same(Log.calls[first], expected[first])) ++first;
    if (first == common && Log.size == expected.size()) return testing::AssertionSuccess();

    auto failure = testing::AssertionFailure();
    failure << Log.size << " calls made, " << expected.size()
            << " expected; first difference at call " << first << ":\n";
    for (size_t i = first >= 3 ? first - 3 : 0; i < first; ++i)
        failure << "  " << i << "  " << Describe(Log.calls[i]) << '\n';
    failure << "  made:     " << (first < Log.size ? Describe(Log.calls[first]) : "(none)") << '\n'
            << "  expected: " << (first < expected.size() ? Describe(expected[first]) : "(none)");
    return failure;
}

struct FrameCalls : testing::Test {
    void SetUp() override { Log = CallLog(); }
};

TEST_F(FrameCalls, SetUpStateCalls) {
    const struct {
        const char* what;
        std::function<void()> run;
        std::vector<ExpectedCall> calls;
    } cases[] = {
        {"SetClearColor", SetClearColor, {{"glClearColor", {0, 0, 0, 0}}}},
        {"EnableFrameCapabilities",
         EnableFrameCapabilities,
         {{"glEnable", {GL_COLOR_MATERIAL}}, {"glEnable", {GL_DEPTH_TEST}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log = CallLog();
        c.run();
        EXPECT_TRUE(LogIs(c.calls));
    }
}

TEST_F(FrameCalls, ViewportAndProjectionOfThePanelSize) {
    // No aspect given: any finite positive one will do.
    const struct {
        int width, height;
        std::optional<double> aspect;
    } cases[] = {
        {657, 462, 657.0 / 462.0},  // the panel's default size, not rounded to 1
        {924, 462, 2.0},           {462, 924, 0.5},      {0, 462, std::nullopt},
        {657, 0, std::nullopt},    {0, 0, std::nullopt}, {-5, 462, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Log = CallLog();
        ApplyViewport(c.width, c.height);

        ASSERT_GE(Log.size, 4u);
        const double aspect = Log.calls[3].args[1];
        if (c.aspect)
            EXPECT_EQ(aspect, *c.aspect);
        else
            EXPECT_TRUE(std::isfinite(aspect) && aspect > 0) << "aspect " << aspect;
        // The projection is left as the matrix mode: nothing after gluPerspective changes it.
        EXPECT_TRUE(LogIs({
            {"glViewport", {0, 0, static_cast<double>(c.width), static_cast<double>(c.height)}},
            {"glMatrixMode", {GL_PROJECTION}},
            {"glLoadIdentity", {}},
            {"gluPerspective", {40, aspect, 2, 60}},
        }));
    }
}

// A frame's state with distinct, exactly representable values; the light's w is 0 to see it
// become 1.
TSceneState FrameState(PanelDCHandle dc) {
    TSceneState state{};
    state.PanelDC = dc;
    state.EyePoint[0] = 3.25f;
    state.EyePoint[1] = -4.5f;
    state.EyePoint[2] = 12.75f;
    state.LightPoint[0] = 7.0f;
    state.LightPoint[1] = 8.5f;
    state.LightPoint[2] = -9.25f;
    state.LightPoint[3] = 0.0f;
    return state;
}

TEST_F(FrameCalls, DrawMakesTheWholeFrameInOrder) {
    alignas(8) char panel[8];
    const auto dc = reinterpret_cast<PanelDCHandle>(panel);
    TSceneState state = FrameState(dc);

    Draw(state);

    const double Q = Quadric;
    // clang-format off
    EXPECT_TRUE(LogIs({
        {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
        {"glMatrixMode", {GL_MODELVIEW}},
        {"glLoadIdentity", {}},
        {"gluLookAt", {3.25, -4.5, 12.75, 0, 0, 0, 0, 1, 0}},
        // The light, under the camera's transform only.
        {"glEnable", {GL_LIGHTING}},
        {"glEnable", {GL_LIGHT0}},
        {"glLightfv", {GL_LIGHT0, GL_POSITION, 7, 8.5, -9.25, 1}},
        {"glLightfv", {GL_LIGHT0, GL_SPOT_DIRECTION, 1, 1, 1}},
        {"glLightModeli", {GL_LIGHT_MODEL_TWO_SIDE, 1}},
        {"gluNewQuadric", {}},
        {"gluQuadricDrawStyle", {Q, GLU_FILL}},
        {"glPushMatrix", {}},
        {"glScalef", {0.5, 0.5, 0.5}},
        // Four grey faces: the bottom one turned about x.
        {"glColor3ub", {190, 190, 190}},
        {"glPushMatrix", {}}, {"glRotated", {0, 1, 0, 0}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {0, -1, 0}},
        {"glVertex3d", {-1.5, -1.5, 1.5}}, {"glVertex3d", {-1.5, -1.5, -1.5}},
        {"glVertex3d", {1.5, -1.5, -1.5}}, {"glVertex3d", {1.5, -1.5, 1.5}},
        {"glEnd", {}}, {"glPopMatrix", {}},
        {"glPushMatrix", {}}, {"glRotated", {90, 1, 0, 0}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {0, -1, 0}},
        {"glVertex3d", {-1.5, -1.5, 1.5}}, {"glVertex3d", {-1.5, -1.5, -1.5}},
        {"glVertex3d", {1.5, -1.5, -1.5}}, {"glVertex3d", {1.5, -1.5, 1.5}},
        {"glEnd", {}}, {"glPopMatrix", {}},
        {"glPushMatrix", {}}, {"glRotated", {180, 1, 0, 0}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {0, -1, 0}},
        {"glVertex3d", {-1.5, -1.5, 1.5}}, {"glVertex3d", {-1.5, -1.5, -1.5}},
        {"glVertex3d", {1.5, -1.5, -1.5}}, {"glVertex3d", {1.5, -1.5, 1.5}},
        {"glEnd", {}}, {"glPopMatrix", {}},
        {"glPushMatrix", {}}, {"glRotated", {270, 1, 0, 0}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {0, -1, 0}},
        {"glVertex3d", {-1.5, -1.5, 1.5}}, {"glVertex3d", {-1.5, -1.5, -1.5}},
        {"glVertex3d", {1.5, -1.5, -1.5}}, {"glVertex3d", {1.5, -1.5, 1.5}},
        {"glEnd", {}}, {"glPopMatrix", {}},
        // The red face at +x and the blue one at -x.
        {"glColor3ub", {190, 0, 0}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {1, 0, 0}},
        {"glVertex3d", {1.5, -1.5, 1.5}}, {"glVertex3d", {1.5, -1.5, -1.5}},
        {"glVertex3d", {1.5, 1.5, -1.5}}, {"glVertex3d", {1.5, 1.5, 1.5}},
        {"glEnd", {}},
        {"glColor3ub", {0, 0, 190}},
        {"glBegin", {GL_QUADS}}, {"glNormal3f", {-1, 0, 0}},
        {"glVertex3d", {-1.5, -1.5, 1.5}}, {"glVertex3d", {-1.5, 1.5, 1.5}},
        {"glVertex3d", {-1.5, 1.5, -1.5}}, {"glVertex3d", {-1.5, -1.5, -1.5}},
        {"glEnd", {}},
        // The spheres: red left, green right, cyan behind, yellow in front.
        {"glColor3ub", {255, 0, 0}}, {"glPushMatrix", {}}, {"glTranslated", {-4, 0, 0}},
        {"gluSphere", {Q, 1, 32, 32}}, {"glPopMatrix", {}},
        {"glColor3ub", {0, 255, 0}}, {"glPushMatrix", {}}, {"glTranslated", {4, 0, 0}},
        {"gluSphere", {Q, 1, 32, 32}}, {"glPopMatrix", {}},
        {"glColor3ub", {0, 255, 255}}, {"glPushMatrix", {}}, {"glTranslated", {0, 0, -4}},
        {"gluSphere", {Q, 1, 32, 32}}, {"glPopMatrix", {}},
        {"glColor3ub", {255, 255, 0}}, {"glPushMatrix", {}}, {"glTranslated", {0, 0, 4}},
        {"gluSphere", {Q, 1, 32, 32}}, {"glPopMatrix", {}},
        // Back to the camera's matrix, the quadric gone before the frame is shown.
        {"glPopMatrix", {}},
        {"gluDeleteQuadric", {Q}},
        {"SwapBuffers", {HandleArg(dc)}},
    }));
    // clang-format on

    // The light's w stays 1 in the state; nothing else of it changes.
    EXPECT_EQ(state.LightPoint[3], 1.0f);
    EXPECT_EQ(state.LightPoint[0], 7.0f);
    EXPECT_EQ(state.EyePoint[2], 12.75f);
}

// Draw runs every frame and is benchmarked: it must not allocate (GLU's quadric aside, which
// the stand-in does not allocate).
TEST_F(FrameCalls, DrawAllocatesNothing) {
    TSceneState state = FrameState(nullptr);
    StartCountingAllocations();
    Draw(state);
    Svet(state);
    ApplyViewport(657, 462);
    EXPECT_EQ(StopCountingAllocations(), 0);
}

}  // namespace

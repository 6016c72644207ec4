#include "render/frame.h"

#include "render/surface.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

constexpr GLdouble FieldOfViewDegrees = 40;
constexpr GLdouble NearPlane = 2;
constexpr GLdouble FarPlane = 60;

// Half the cube's side in model units, before the frame's scale of one half.
constexpr GLdouble H = 1.5;

struct Face {
    GLubyte red, green, blue;
    GLfloat normal[3];
    GLdouble corners[4][3];
};

// The bottom face; turned about x by 0, 90, 180 and 270 degrees it gives the bottom, back,
// top and front faces, all grey.
constexpr Face GreyFace = {
    190, 190, 190, {0, -1, 0}, {{-H, -H, H}, {-H, -H, -H}, {H, -H, -H}, {H, -H, H}}};
constexpr Face RedFace = {190, 0, 0, {1, 0, 0}, {{H, -H, H}, {H, -H, -H}, {H, H, -H}, {H, H, H}}};
constexpr Face BlueFace = {
    0, 0, 190, {-1, 0, 0}, {{-H, -H, H}, {-H, H, H}, {-H, H, -H}, {-H, -H, -H}}};

struct Sphere {
    GLubyte red, green, blue;
    GLdouble centre[3];
};

constexpr Sphere Spheres[] = {
    {255, 0, 0, {-4, 0, 0}},    // red, left
    {0, 255, 0, {4, 0, 0}},     // green, right
    {0, 255, 255, {0, 0, -4}},  // cyan, behind the cube
    {255, 255, 0, {0, 0, 4}},   // yellow, in front of it
};
constexpr GLdouble SphereRadius = 1;
constexpr GLint SphereSlices = 32;
constexpr GLint SphereStacks = 32;

constexpr GLfloat SpotDirection[3] = {1, 1, 1};

void DrawQuad(const Face& face) {
    glBegin(GL_QUADS);
    glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
    for (const auto& corner : face.corners) glVertex3d(corner[0], corner[1], corner[2]);
    glEnd();
}

}  // namespace

void SetClearColor() { glClearColor(0, 0, 0, 0); }

void EnableFrameCapabilities() {
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
}

void ApplyViewport(int widthPixels, int heightPixels) {
    glViewport(0, 0, widthPixels, heightPixels);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // An empty panel (minimised, or not laid out yet) gets a square projection instead of an
    // infinite or undefined aspect.
    const GLdouble aspect = widthPixels > 0 && heightPixels > 0
                                ? static_cast<GLdouble>(widthPixels) / heightPixels
                                : 1.0;
    gluPerspective(FieldOfViewDegrees, aspect, NearPlane, FarPlane);
}

void Svet(TSceneState& state) {
    state.LightPoint[3] = 1;  // a point light at LightPoint, not a direction
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, state.LightPoint);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, SpotDirection);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
}

void Draw(TSceneState& state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(state.EyePoint[0], state.EyePoint[1], state.EyePoint[2], 0, 0, 0, 0, 1, 0);
    // The light is placed under the camera's transform alone, so it stays put in the scene.
    Svet(state);

    GLUquadric* quadric = gluNewQuadric();
    if (quadric != nullptr) gluQuadricDrawStyle(quadric, GLU_FILL);

    glPushMatrix();
    glScalef(0.5f, 0.5f, 0.5f);

    glColor3ub(GreyFace.red, GreyFace.green, GreyFace.blue);
    for (int i = 0; i < 4; ++i) {
        glPushMatrix();
        glRotated(i * 90.0, 1, 0, 0);
        DrawQuad(GreyFace);
        glPopMatrix();
    }
    glColor3ub(RedFace.red, RedFace.green, RedFace.blue);
    DrawQuad(RedFace);
    glColor3ub(BlueFace.red, BlueFace.green, BlueFace.blue);
    DrawQuad(BlueFace);

    if (quadric != nullptr) {
        for (const Sphere& sphere : Spheres) {
            glColor3ub(sphere.red, sphere.green, sphere.blue);
            glPushMatrix();
            glTranslated(sphere.centre[0], sphere.centre[1], sphere.centre[2]);
            gluSphere(quadric, SphereRadius, SphereSlices, SphereStacks);
            glPopMatrix();
        }
    }

    glPopMatrix();
    if (quadric != nullptr) gluDeleteQuadric(quadric);
    SwapBuffers(state.PanelDC);
}

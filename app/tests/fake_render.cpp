/*
 * Lets window code run with no graphics behind it: the device, pixel-format, context and viewport
 * steps add text to one global record, while frames only raise a counter. The fail flags are read
 * at the call itself, so a test sets them before the window reaches that step.
 */
#include "app/tests/fake_render.h"

#include "render/driver_start.h"
#include "render/frame.h"
#include "render/surface.h"

FakeRender fakeRender;

struct PanelDeviceContext {
    unsigned long window;
};

namespace {
// Its address serves as the one non-null context handle; nothing is allocated, so deleting a
// context frees nothing.
int contextToken;
void Log(std::string call) { fakeRender.calls.push_back(std::move(call)); }
}  // namespace

// Matches at position 0 only and keeps the call order: "MakeCurrent" finds both "MakeCurrent
// context" and "MakeCurrent none".
std::vector<std::string> FakeRender::Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

void* RenderingXDisplay(void* toolkitDisplay) { return toolkitDisplay; }

PanelDCHandle GetDC(void*, unsigned long window) {
    Log("GetDC");
    ++fakeRender.liveDCs;
    return new PanelDeviceContext{window};
}

// Logged under the same name as the X11 one, so a count of "GetDC" covers both.
PanelDCHandle GetWaylandDC(void*, void*, int, int, int) {
    Log("GetDC");
    ++fakeRender.liveDCs;
    return new PanelDeviceContext{0};
}

void ResizeDC(PanelDCHandle, int, int, int) {}
void DetachSurface(PanelDCHandle) {}
bool AttachSurface(PanelDCHandle, void*, int, int, int) { return true; }

// A null handle is logged too but leaves liveDCs as it was.
void ReleaseDC(PanelDCHandle dc) {
    Log("ReleaseDC");
    if (dc) --fakeRender.liveDCs;
    delete dc;
}

int ChoosePixelFormat(PanelDCHandle) {
    Log("ChoosePixelFormat");
    return fakeRender.failChoose ? 0 : 1;
}

bool SetPixelFormat(PanelDCHandle, int) {
    Log("SetPixelFormat");
    return !fakeRender.failSet;
}

RenderContextHandle CreateRenderContext(PanelDCHandle) {
    Log("CreateRenderContext");
    return fakeRender.failContext ? nullptr : &contextToken;
}

void MakeCurrent(PanelDCHandle, RenderContextHandle rc) {
    Log(rc ? "MakeCurrent context" : "MakeCurrent none");
}
void DeleteRenderContext(PanelDCHandle, RenderContextHandle) { Log("DeleteRenderContext"); }
void SwapBuffers(PanelDCHandle) {}
bool CanDraw(PanelDCHandle) { return true; }
void SetClearColor() { Log("SetClearColor"); }
void EnableFrameCapabilities() { Log("EnableFrameCapabilities"); }

void ApplyViewport(int w, int h) {
    Log("ApplyViewport " + std::to_string(w) + "x" + std::to_string(h));
}

void Draw(TSceneState&) { ++fakeRender.draws; }
void Svet(TSceneState&) {}

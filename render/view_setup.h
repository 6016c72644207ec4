// The view's rendering set-up and teardown, step by step in the order the main window's create
// and close handlers run them. Built only from the calls of surface.h and frame.h, so that
// whatever stands in for those sees the same steps.
#pragma once

#include "render/frame.h"
#include "render/surface.h"

// The pixel format of the panel's surface chosen and set. nullptr when both steps succeed,
// otherwise the message of the step that failed: "ChoosePixelFormat failed" or "SetPixelFormat
// failed". The chosen format's number (0 for none) goes to *chosen when it is given.
inline const char* SetUpPixelFormat(PanelDCHandle dc, int* chosen = nullptr) {
    const int format = ChoosePixelFormat(dc);
    if (chosen) *chosen = format;
    if (format == 0) return "ChoosePixelFormat failed";
    if (!SetPixelFormat(dc, format)) return "SetPixelFormat failed";
    return nullptr;
}

// The rest of the set-up on a surface with its pixel format: the context created and made
// current, the clear colour, the viewport and projection (applyViewport), and the capabilities
// that every frame relies on. Returns the context (nullptr when none could be made; the steps
// after it then act on no context and do nothing).
template <class ApplyViewport>
RenderContextHandle StartRendering(PanelDCHandle dc, ApplyViewport&& applyViewport) {
    RenderContextHandle rc = CreateRenderContext(dc);
    MakeCurrent(dc, rc);
    SetClearColor();
    applyViewport();
    EnableFrameCapabilities();
    return rc;
}

// The teardown: no context current, the context deleted, the surface given back. Either
// handle may be nullptr, for a set-up that stopped early.
inline void EndRendering(PanelDCHandle dc, RenderContextHandle rc) {
    if (rc) {
        MakeCurrent(dc, nullptr);
        DeleteRenderContext(dc, rc);
    }
    if (dc) ReleaseDC(dc);
}

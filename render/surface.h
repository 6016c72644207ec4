// The view panel's drawing surface and GL context, on EGL over the panel's own X11 window or
// its own Wayland surface: each kind of window is chosen once, by the GetDC that takes it.
// Each call stands for one step of the rendering set-up or teardown; none of them reports an
// error except the two pixel-format steps.
#pragma once

#include "orbit/scene_state.h"

// Takes the drawing surface of a native X11 window (xDisplay is the X display, a Display*).
// Never fails: a display without EGL shows up as a failed pixel-format choice.
PanelDCHandle GetDC(void* xDisplay, unsigned long xWindow);
// Takes the drawing surface of a native Wayland surface (wlDisplay is a wl_display*, wlSurface
// a wl_surface*) whose buffers are width x height device pixels, scale device pixels to one
// pixel of the surface. Never fails, like GetDC.
PanelDCHandle GetWaylandDC(void* wlDisplay, void* wlSurface, int width, int height, int scale = 1);
// The panel's window has a new size in device pixels, or a new scale (Wayland: device pixels
// per pixel of the surface; X11 has none): the surface's buffers take them from the next frame
// on, on X11 and on Wayland, the first frame after the set-up included. On Wayland each swap
// commits the buffer with the scale it was drawn at. Accepts nullptr.
void ResizeDC(PanelDCHandle dc, int width, int height, int scale = 1);
// Gives back the surface and everything the set-up took for it; accepts nullptr.
void ReleaseDC(PanelDCHandle dc);
// The panel's native window is about to go, to be made anew (Wayland: its surface goes when the
// toolkit hides or remakes the window). The window surface and everything made on the native
// window are given back, and no context is left current; frames drawn until the new one comes
// are drawn nowhere. Accepts nullptr; nothing for an X11 window, which lives as long as the DC.
void DetachSurface(PanelDCHandle dc);
// The panel's new native window (Wayland: a wl_surface*) takes the old one's place, its buffers
// width x height device pixels at that scale, with the config of the set-up, and the context
// last made current on the old one is made current on it; false where it cannot be drawn on.
// True at once where the DC draws on that window already.
bool AttachSurface(PanelDCHandle dc, void* native, int width, int height, int scale);

// The closest EGL config to the request (window surface, desktop OpenGL, 16 colour bits,
// 16 depth bits, no stencil) among those the window's visual can take: a number from 1 on,
// or 0 when there is none. On Wayland, where no config has a visual, the closest with 8 bits
// each of red, green and blue and no alpha.
int ChoosePixelFormat(PanelDCHandle dc);
// Makes the window surface with that config; false when it cannot be made.
bool SetPixelFormat(PanelDCHandle dc, int pixelFormat);

// A desktop OpenGL context with the fixed-function pipeline; nullptr when it cannot be made.
RenderContextHandle CreateRenderContext(PanelDCHandle dc);
// Makes the context current on the surface, or no context current when rc is nullptr.
void MakeCurrent(PanelDCHandle dc, RenderContextHandle rc);
void DeleteRenderContext(PanelDCHandle dc, RenderContextHandle rc);
// Shows the back buffer; does nothing without a surface.
void SwapBuffers(PanelDCHandle dc);
// Whether a frame drawn now would be shown: the DC has a window surface (none between a
// DetachSurface and the AttachSurface that follows it) and its window has pixels.
bool CanDraw(PanelDCHandle dc);

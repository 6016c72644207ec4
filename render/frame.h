// The GL side of the view: the state the set-up establishes, viewport and projection, and the
// frame with its light. All of it acts on the current context and does nothing without one.
#pragma once

#include "orbit/scene_state.h"

// Clear colour black, alpha 0.
void SetClearColor();
// Colour material and the depth test, which every frame relies on.
void EnableFrameCapabilities();

// Viewport of the panel's size in device pixels and a 40-degree perspective with the panel's
// true aspect, near 2, far 60. A panel without width or height keeps a finite projection.
void ApplyViewport(int widthPixels, int heightPixels);

// One frame: clear, camera at EyePoint looking at the origin, the light (Svet), the cube and
// the four spheres with one quadric made and deleted, then the buffer swap on state.PanelDC.
void Draw(TSceneState& state);
// The light at LightPoint (w set to 1), spot direction (1, 1, 1), two-sided lighting.
void Svet(TSceneState& state);

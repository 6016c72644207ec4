// weston's scene graph as weston-debug prints it (its "scene-graph" stream): the places of the
// outputs and of the surfaces' views, and whether the desktop shell's fade-in is over. Text in,
// no weston needed.
#pragma once

#include <QRect>

#include <string>
#include <vector>

// An output or a surface's view as the scene graph gives it, in the compositor's space (logical
// pixels).
struct ScenePlace {
    std::string what;  // an output's name; a view's role (xdg_toplevel, wl_subsurface)
    QRect area;
    int scale = 1;  // an output's
};

// The outputs ("Output 1 (screen1):", its position and its scale on the lines below), in the
// order given.
std::vector<ScenePlace> SceneOutputs(const std::string& scene);
// The views, in the order given: "View 0 (role xdg_toplevel, ...):" (weston 10 and 14) or
// "View 1-3-1 (role wl_subsurface, ...):" (weston 16, which names a view by its client, surface
// and view, "comp" for weston's own client), then its position, after the notes in brackets that
// weston 14 and later put between them, such as "[view is under parent view layer]" for a
// subsurface.
std::vector<ScenePlace> SceneViews(const std::string& scene);
// Whether the fade layer (the topmost, at position 0xffffffff) is empty: the desktop shell covers
// every output there with a black curtain from its start until its fade-in, once its client has
// drawn the backgrounds, is over.
bool FadeLayerEmpty(const std::string& scene);

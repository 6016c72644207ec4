// The window's own surface holds nothing where a child draws on a surface of its own (the view):
// the widgets are not painted there and a fresh buffer is transparent, which the child's surface
// above covers exactly at a whole scale. Where the compositor shrinks or magnifies the window by
// a fraction (mutter's framebuffer scaling under Qt 6.4, which draws the window at the next whole
// scale), it smooths each surface's edge with the pixels beside it: the transparent ones under
// the view let the desktop show through along the view's sides. This makes the window's buffer
// opaque black there, the view's own clearing colour, so that the smoothed edge is the frame
// beside the view blended with black.
// Qt versions: before 6.5 (Debian 12), the only ones it is built for; Qt 6.5 and later draw
// fractional scales themselves, and there the fill kept a paint after a change of scale from
// coming under sway (docs/wayland.md, "The window's surface opaque black under the view").
// Shown by: MutterFractionalScale.NothingOfTheDesktopShowsBesideTheView (Debian 12).
// Goes with Debian 12.
#pragma once

class QWidget;

// Once for a top-level window (later calls for the same window do nothing).
void FillUnderOwnDrawnChildrenOf(QWidget* topLevel);

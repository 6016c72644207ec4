// weston's scene graph read as weston 10 (Debian 12), 14 (Debian 13) and 16 (Debian unstable)
// print it: the same places from each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/fixtures/compositors/weston_scene.h"

namespace {

// A kiosk shell's output with a top-level and its subsurface, as each release prints it (the
// lines that follow a view's position shortened).
constexpr char Weston10[] = R"(Weston scene graph at 700.016199810:

Output 0 (headless):
	position: (0, 0) -> (640, 480)
	mode: 640x480@60.000Hz
	scale: 1
	repaint status: no repaint
	Head 0 (headless): connected

Layer 0 (pos 0xffffffff):
	[no views]

Layer 3 (pos 0x50000000):
	View 0 (role xdg_toplevel, PID 31, surface ID 3, top-level window 'orbitview' of orbitview, 0x55583ff039f0):
		position: (0, 0) -> (640, 480)
		[fully opaque]
	View 1 (role wl_subsurface, PID 31, surface ID 7, subsurface, 0x55583ff04a10):
		position: (0, 18) -> (640, 313)
		[fully opaque]

Layer 4 (pos 0x2):
	View 2 (role kiosk-shell-background, PID 0, surface ID 0, kiosk shell background surface, 0x55583ff039f0):
		position: (0, 0) -> (640, 480)
)";

// The subsurface's bracketed note stands between its header and its position, one tab less
// indented than the position. A reader that takes the line right after a header for the position
// fails on this graph.
constexpr char Weston14[] = R"(Weston scene graph at 120.000000000:

Output 0 (x11):
	position: (0, 0) -> (640, 480)
	mode: 640x480@60.000Hz
	scale: 1
	repaint status: no repaint

Layer 0 (pos 0xffffffff):
	[no views]

Layer 3 (pos 0x50000000):
	View 0 (role xdg_toplevel, PID 31, surface ID 3, top-level window 'orbitview' of orbitview, 0x55d0c1e0e3c0):
		position: (0, 0) -> (640, 480)
		[fully opaque]
	View 1 (role wl_subsurface, PID 31, surface ID 7, subsurface, 0x55d0c1e10b80):
	[view is under parent view layer]
		position: (0, 18) -> (640, 313)
		[fully opaque]

Layer 4 (pos 0x2):
	View 2 (role kiosk-shell-background, PID 0, surface ID 0, kiosk shell background surface, 0x55d0c1e0a1f0):
		position: (0, 0) -> (640, 480)
)";

// Views have dashed names and no surface ID, and the window's title is quoted inside a label that
// is itself quoted. The indented "paint node 0:1-1-1:" and "output: 0 (headless) (primary)" lines
// resemble headers but must add neither a view nor an output.
constexpr char Weston16[] = R"(Weston scene graph at 956.984325102:

Output 0 (headless):
	position: (0, 0) -> (640, 480)
	mode: 640x480@60.000Hz
	scale: 1
	repaint status: repaint scheduled
	next repaint scheduled for: 956.994246187
	to be presented at: 957.001246187
	Head 0 (headless): connected

Layer 0 (pos 0xffffffff):
	[no views]

Layer 3 (pos 0x50000000):
	View 1-1-1 (role xdg_toplevel, PID 32, 'top-level window 'orbitview' of orbitview'):
		position: (0, 0) -> (640, 480)
		[not opaque]
		paint nodes:
			paint node 0:1-1-1:
				output: 0 (headless) (primary)
				Buffer to output transform: normal
	View 1-3-1 (role wl_subsurface, PID 32, 'sub-surface'):
	[view is under parent view layer]
		position: (0, 18) -> (640, 313)
		[not opaque]

Layer 4 (pos 0x2):
	View comp-1-1 (role kiosk-shell-background, PID 0, 'kiosk shell background surface'):
		position: (0, 0) -> (640, 480)
		[fully opaque]
)";

TEST(WestonScene, EachReleasesGraphGivesTheSamePlaces) {
    const struct {
        const char* release;
        const char* scene;
    } graphs[] = {{"weston 10", Weston10}, {"weston 14", Weston14}, {"weston 16", Weston16}};
    for (const auto& graph : graphs) {
        SCOPED_TRACE(graph.release);
        const std::vector<ScenePlace> views = SceneViews(graph.scene);
        // Counted across layers: two views in layer 3 and one in layer 4, while "[no views]" in
        // layer 0 adds none. The assertion also ends the test before an index could run past the
        // end.
        ASSERT_EQ(views.size(), 3u);
        EXPECT_EQ(views[0].what, "xdg_toplevel");
        EXPECT_EQ(views[0].area, QRect(0, 0, 640, 480));
        EXPECT_EQ(views[1].what, "wl_subsurface");
        // The graph prints two corners, not a size: (0, 18) -> (640, 313) is 640 wide and 313 - 18
        // = 295 high.
        EXPECT_EQ(views[1].area, QRect(0, 18, 640, 295));
        EXPECT_EQ(views[2].what, "kiosk-shell-background");
        const std::vector<ScenePlace> outputs = SceneOutputs(graph.scene);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].area, QRect(0, 0, 640, 480));
        EXPECT_EQ(outputs[0].scale, 1);
        // Layers 3 and 4 hold views in all three graphs, so the answer has to come from the layer
        // at 0xffffffff alone.
        EXPECT_TRUE(FadeLayerEmpty(graph.scene));
    }
}

TEST(WestonScene, TheDesktopShellsCurtainIsSeenInTheFadeLayer) {
    for (const char* view :
         {"View 5 (role weston_curtain, PID 0, surface ID 9, fade, 0x55d0c1e0a1f0):",
          "View comp-4-1 (role weston_curtain, PID 0, 'fade'):"}) {
        SCOPED_TRACE(view);
        // The smallest graph that has a curtain: one layer with one view, without a title line or
        // outputs. Both forms of a view's header have to count as a view in the layer.
        const std::string scene = std::string("Layer 0 (pos 0xffffffff):\n\t") + view +
                                  "\n\t\tposition: (0, 0) -> (640, 480)\n";
        EXPECT_FALSE(FadeLayerEmpty(scene));
    }
    // With no fade layer in the text the answer is false, so whoever waits for the fade-in to end
    // goes on waiting when no graph has come.
    EXPECT_FALSE(FadeLayerEmpty("")) << "no graph is no end of the fade-in";
}

}  // namespace

// Qt 6.4 takes a window's scale when it makes the window's native window and when the compositor
// puts the window on another output, not when the output's own scale changes (kwin tells only
// the output's new scale; mutter leaves the window's surface and enters it again on the same
// output): it would go on drawing the window at the old scale, which the compositor magnifies or
// shrinks. This tells when the window has come to be drawn at a stale scale, so that its native
// windows can be made anew, which take the output's scale.
// Qt versions: before 6.5 (Debian 12), the only ones it is built for; later Qt follow the change
// themselves.
// Shown by: KWinScaleChange.TheWholeWindowIsDrawnAnewAtTheOutputsNewScale and
// MutterScaleChange.TheWholeWindowIsDrawnAnewAtTheMonitorsNewScale (Debian 12).
// Goes with Debian 12.
#pragma once

#include <functional>

class QObject;
class QWidget;

// Calls stale whenever the output under the top-level window has come to another scale than the
// one that Qt draws the window at, once Qt has taken in the compositor's news of it. The watch is
// a child of the window, and stops when deleted.
QObject* WatchForAStaleScaleOfQt64(QWidget* window, std::function<void()> stale);

// mutter takes a window whose native window was made anew for a new window, and maximises a new
// window nearly as large as its monitor: it decides when it first shows it, about 100 ms after
// the first commit, and sends the maximised configure after the first frame callback. This takes
// that maximise back and gives the window its size again.
// Qt versions: any; a compositor's behaviour (mutter 43 and 48 seen). A window is made anew only
// where Qt 6.4 draws it at a stale scale (stale_scale_watch.h), so it is needed only there.
// Shown by: MutterScaleChange.TheWholeWindowIsDrawnAnewAtTheMonitorsNewScale (Debian 12: the
// view 1488x964 at 2, maximised, for 1314x924 without it).
// Goes with Debian 12, with the remake of a window at a stale scale.
#pragma once

#include <QSize>
#include <Qt>

class QWidget;

// For a window made anew that had that state and size: takes back its first change of state
// where that is a maximise it did not have, and gives it its size again once it is back.
// Watching ends where the first change was not that one, or at the user's first press of a mouse
// button or a key in the window: from then on a change of state or size may be the user's. One a
// window: a later call replaces the watch of the one before.
void KeepTheStateOfARemadeWindow(QWidget* window, Qt::WindowStates state, QSize size);

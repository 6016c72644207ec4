// Qt keeps a window's shared-memory buffers across a change of its scale: one that the
// compositor still holds when the scale changes outlives it, and is taken again, by its size in
// device pixels alone, once the compositor gives it back. A window that fills its output has the
// same size in device pixels at every scale (800 x 600 device pixels are 800 x 600 at scale 1
// and 400 x 300 at scale 2): the window's widgets are then drawn into that buffer at its old
// ratio, off its edge or doubled (at 2 for 1, the control panel below the view lies outside it
// and the strip above the view is twice its height), and the compositor shows that picture until
// the next paint. This gives such a buffer the window's scale the first time a paint takes it.
// Qt versions: 6.4 and 6.8 seen; built for every Qt.
// Shown by: Sway.APaintAfterAChangeOfScaleIntoABufferOfTheOldScaleShowsTheControlPanel.
// Goes with a Qt that gives such buffers up itself, which the sway test shows with this file's
// call taken out (a Qt that does never yields one here, so it does no harm meanwhile).
#pragma once

class QWidget;

// Once for a top-level window (later calls for the same window do nothing).
void GuardBufferScaleOf(QWidget* topLevel);

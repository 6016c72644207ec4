#include "app/platform/heap.h"

#include <malloc.h>

void SetUpHeap() {
    // The software renderer frees and takes back a few hundred KiB on every frame; were
    // those blocks mapped on their own, or the heap's top handed back and faulted in again
    // each time, that would cost up to a few ms of CPU a frame. Blocks the size of the view
    // or of the window (colour and depth buffers, the window's image: 1 MiB and more at any
    // usual size) are mapped on their own instead, so that they go back whole when the window
    // changes size: in the heap, a series of resizes through many sizes leaves holes that no
    // later size fits, and the heap grows with every such series.
    // Measured gain: docs/startup.md, "The heap".
    // mallopt is not thread safe: main calls this before any thread starts.
    // NOLINTBEGIN(concurrency-mt-unsafe)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    // One heap for every thread. A thread of its own gets a heap of its own by default; the
    // driver's start and the toolkit's helper threads would each keep theirs, with their own
    // free space and holes, for allocations that are mostly made once. The threads that run
    // for the whole program (the renderer's rasterisers, the toolkit's event reader) allocate
    // little, so sharing the one heap costs them nothing that shows.
    // Measured gain: docs/startup.md, "The heap".
    mallopt(M_ARENA_MAX, 1);
    // NOLINTEND(concurrency-mt-unsafe)
}

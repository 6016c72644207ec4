// How the C library's heap is set up for the viewer's frames and resizes.
#pragma once

// Before anything else allocates: blocks of up to 1 MiB stay in the heap, and the heap keeps
// up to 32 MiB of free space at its top instead of handing it back.
void SetUpHeap();

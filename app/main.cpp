// Program entry of the viewer.
#include <malloc.h>

#include "app/Unit1.h"

int main(int, char** argv) {
    MaskFloatingPointExceptions();
    // The software renderer frees and takes back a few hundred KiB on every frame; without
    // these, whether the C library hands the top of the heap back to the system and faults it
    // in again each time depends on the heap's layout, at up to a few ms of CPU a frame.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    TApplication application;
    Application = &application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    return Application->Run();
}

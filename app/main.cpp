// Program entry of the viewer.
#include "app/Unit1.h"
#include "app/platform/heap.h"
#include "render/driver_start.h"

int main(int, char** argv) {
    MaskFloatingPointExceptions();
    SetUpHeap();
    DriverStart driver;  // outlives the application: the view's DC is released with the form
    TApplication application;
    Application = &application;
    // On X11 the GL driver starts on a thread of its own right before Qt does, while Qt
    // starts and lays out the form; the view's set-up finds it started.
    Application->Initialize(argv[0], [&driver] { driver.Begin(); });
    Application->CreateForm(Form1);
    return Application->Run();
}

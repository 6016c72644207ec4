// Program entry of the viewer.
#include "app/Unit1.h"
#include "app/heap.h"

int main(int, char** argv) {
    MaskFloatingPointExceptions();
    SetUpHeap();
    TApplication application;
    Application = &application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    return Application->Run();
}

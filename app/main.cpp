// Program entry of the viewer.
#include "app/Unit1.h"

int main(int, char** argv) {
    MaskFloatingPointExceptions();
    TApplication application;
    Application = &application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    return Application->Run();
}

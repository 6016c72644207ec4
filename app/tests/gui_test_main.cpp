#include <gtest/gtest.h>

#include <QThread>

#include "app/tests/gui_test_support.h"

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(&argc, argv)) return *end;
    MaskFloatingPointExceptions();
    TApplication application;
    Application = &application;
    application.Initialize(argv[0]);
    return RUN_ALL_TESTS();
}

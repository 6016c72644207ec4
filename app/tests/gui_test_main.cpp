#include <gtest/gtest.h>

#include <QThread>

#include "app/tests/gui_test_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "These tests need an X display (./scripts/test starts a virtual one).\n");
        return 1;
    }
    MaskFloatingPointExceptions();
    TApplication application;
    Application = &application;
    application.Initialize(argv[0]);
    return RUN_ALL_TESTS();
}

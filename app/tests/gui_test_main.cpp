/*
 * Ends early if the start already has a status, otherwise runs the tests.
 */
#include <gtest/gtest.h>

#include "app/tests/gui_test_support.h"

int main(int argc, char** argv) {
    if (auto end = EndBeforeTheTests(&argc, argv)) return *end;
    return RunInTheApplication(argv);
}

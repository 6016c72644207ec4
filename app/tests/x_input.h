// Kept for app/tests/storm/ until it includes testsupport/x_input.h itself; then this goes.
#pragma once

#include "testsupport/x_input.h"

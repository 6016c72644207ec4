// For a test program that may wait on a server (an X server, a compositor) that stops
// answering: where it has not ended well before CTest's timeout would kill it silently, it says
// where each of its threads and of its children's waits, and aborts.
#pragma once

// From now on, once ORBITVIEW_HANG_REPORT_AFTER seconds have passed (CTest's environment sets
// it below the test's timeout; nothing where it is unset or not a number): prints the stack of
// every thread of this process and of its children (gdb, where installed; else the kernel's
// wait channel of each thread) on standard error and aborts.
void ReportAHangLater();

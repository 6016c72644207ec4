// The floating-point environment of the whole process.
#pragma once

// Masks every floating-point exception for the whole process: a division by zero gives an
// infinity, an invalid operation a NaN, and nothing traps.
void MaskFloatingPointExceptions();

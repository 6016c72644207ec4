// The extended-precision number of the orbit arithmetic: the x87 extended format (sign, 15-bit
// exponent with bias 16383, 64-bit significand with an explicit integer bit), round to nearest
// with ties to even, subnormals, signed zeros, infinities and NaN. This is the header the orbit
// code includes; it names the type to use, Extended.
//
// SoftExtended (orbit/soft_extended.h) is the portable implementation in integer arithmetic; it
// gives the bits of the x87 unit, NaN results included, on every target. Where the compiler's
// long double is that format (x86-64, i386), HardwareExtended (orbit/hardware_extended.h) wraps
// it as the fast path and Extended names it, unless ORBITVIEW_PORTABLE_EXTENDED is set;
// everywhere else Extended is SoftExtended.
//
// Only the operations the orbit code needs: from float and int, decimal constants (the nearest
// extended value), + - * /, negation, comparisons, to float (rounded to nearest, subnormals and
// overflow included), and Sin and Cos (orbit/trig.h), which give the extended value nearest to
// the true result.
#pragma once

#include "orbit/hardware_extended.h"
#include "orbit/soft_extended.h"
#include "orbit/trig.h"

#if defined(ORBITVIEW_HAS_HARDWARE_EXTENDED) && !defined(ORBITVIEW_PORTABLE_EXTENDED)
using Extended = HardwareExtended;
#else
using Extended = SoftExtended;
#endif

// 0.1_ext: the Extended value nearest to the decimal literal.
consteval Extended operator""_ext(const char* text) { return Extended::Decimal(text); }

// The extended-precision number of the orbit arithmetic: the x87 extended format (sign, 15-bit
// exponent with bias 16383, 64-bit significand with an explicit integer bit), round to nearest
// with ties to even, subnormals, signed zeros, infinities and NaN.
//
// SoftExtended (orbit/soft_extended.h) is the portable implementation in integer arithmetic;
// it gives the bits of the x87 unit (masked exceptions, 64-bit precision control), NaN results
// included, in either byte order and with or without a 128-bit integer type. Where the
// compiler's long double is that format (x86-64, i386), HardwareExtended
// (orbit/hardware_extended.h) wraps it as the fast path and Extended names it, unless
// ORBITVIEW_PORTABLE_EXTENDED is set; everywhere else Extended is SoftExtended.
//
// Only the operations the orbit code needs: from float and int, decimal constants (the nearest
// extended value), + - * /, negation, comparisons, to float (rounded to nearest, subnormals and
// overflow included), and Sin and Cos, which give the extended value nearest to the true result.
#pragma once

#include <cfloat>
#include <cstdint>

#include "orbit/hardware_extended.h"
#include "orbit/soft_extended.h"

SoftExtended Sin(SoftExtended x);
SoftExtended Cos(SoftExtended x);

// A quadruple-precision format for the sine and cosine: long double where it is that format
// (ARM64, RISC-V, s390x), __float128 with libquadmath (x86, POWER); 32-bit ARM has none.
#if LDBL_MANT_DIG == 113 || defined(__SIZEOF_FLOAT128__)
#define ORBITVIEW_HAS_QUADRUPLE 1
#endif

namespace extended_detail {
// Sine and cosine with how far the wide result lay from the middle between two extended
// values, in units of its last place (a big number means the rounding was clear); the small
// angles that a series gives exactly report the largest distance.
struct TrigOutcome {
    SoftExtended value;
    std::uint64_t distanceToMidpoint;
};
TrigOutcome SinWithMargin(SoftExtended x);
TrigOutcome CosWithMargin(SoftExtended x);
#if defined(ORBITVIEW_HAS_QUADRUPLE)
// The quadruple route alone, also for the small angles that the series takes.
TrigOutcome SinThroughQuad(SoftExtended x);
TrigOutcome CosThroughQuad(SoftExtended x);
#endif
// The reduction route alone (the one where there is no quadruple format), for any finite
// nonzero angle.
TrigOutcome SinByReduction(SoftExtended x);
TrigOutcome CosByReduction(SoftExtended x);
}  // namespace extended_detail

#if defined(ORBITVIEW_HAS_HARDWARE_EXTENDED) && !defined(ORBITVIEW_PORTABLE_EXTENDED)
using Extended = HardwareExtended;
#else
using Extended = SoftExtended;
#endif

// 0.1_ext: the Extended value nearest to the decimal literal.
consteval Extended operator""_ext(const char* text) { return Extended::Decimal(text); }

// Sine and cosine of the portable extended type: the extended value nearest to the true result,
// on every target and in either byte order.
//
// An angle below 2^-20 is summed from its Taylor series in 256-bit fixed point (orbit/fixed256.h;
// trig.cpp says why); a larger one goes through the quadruple format where the target has one
// (trig_quad.cpp) and through the argument reduction in integer arithmetic where it has none
// (trig_reduction.cpp). Both routes are declared here on their own as well, so that the tests
// can hold them to the same bits on the targets that have both.
#pragma once

#include <cfloat>
#include <cstdint>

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

// Unsigned 256-bit fixed point below 1, for the sine and cosine routes in integer arithmetic
// (orbit/trig.h): its sums and products, the Taylor series of sine and cosine in it, and the
// rounding of a result to the extended format. 256 bits are far beyond the 64 of the result, so
// that one rounding at the end gives the nearest extended value.
#pragma once

#include <array>
#include <cstdint>

#include "orbit/trig.h"

namespace extended_detail {

// value = limbs / 2^256 (limb 0 lowest).
using Fixed = std::array<std::uint64_t, 4>;

Fixed Add(const Fixed& a, const Fixed& b);
// a * b / 2^256, truncated.
Fixed Multiply(const Fixed& a, const Fixed& b);
bool IsZero(const Fixed& a);

// x = m * 2^e with 2^-33 <= x < 2^-20, as a fixed-point fraction (exact: the lowest bit of m
// lies at 2^-97 or above).
Fixed ToFixed(std::uint64_t m, int e);

// sin(x) = x - x^3/3! + x^5/5! - ... for 0 <= x < 1.
Fixed SinSeries(const Fixed& x);
// cos(x) = 1 - (x^2/2! - x^4/4! + ...) for 2^-127 <= x < 1 (so that the result is below 1).
Fixed CosSeries(const Fixed& x);

// A positive fixed-point value below 1, rounded once to the extended format, and the distance
// of the 49 bits below the kept 64 from their half (as the quadruple route counts it). The
// series leaves the value a little uncertain in its last bits, and the true sine or cosine of a
// nonzero angle is never a binary fraction, so the part below the 128 kept bits is sticky.
TrigOutcome RoundFixed(bool negative, const Fixed& v);

}  // namespace extended_detail

// The quadruple route of the extended sine and cosine (orbit/trig.h), where the target has a
// quadruple-precision format: long double where it is that format, __float128 with libquadmath
// elsewhere. Its 113-bit significand holds every extended value exactly; the library's sine or
// cosine, good to about one unit of its last place, is then rounded once to 64 bits. That is
// the nearest extended value unless the true result lies within a few quadruple units of the
// middle between two extended values, which the distance it reports tells.
//
// Nothing here reads a floating-point type through memory: the quadruple result is taken apart
// with frexp and ldexp, so the bits are the same in either byte order.
#include "orbit/trig.h"

#if defined(ORBITVIEW_HAS_QUADRUPLE)
#if LDBL_MANT_DIG == 113
#include <cmath>
namespace {
using Quad = long double;
Quad QuadSin(Quad x) { return sinl(x); }
Quad QuadCos(Quad x) { return cosl(x); }
Quad QuadScale(Quad x, int e) { return ldexpl(x, e); }
Quad QuadFraction(Quad x, int* e) { return frexpl(x, e); }
bool QuadSignBit(Quad x) { return std::signbit(x); }
}  // namespace
#else
#include <quadmath.h>
namespace {
using Quad = __float128;
Quad QuadSin(Quad x) { return sinq(x); }
Quad QuadCos(Quad x) { return cosq(x); }
Quad QuadScale(Quad x, int e) { return ldexpq(x, e); }
Quad QuadFraction(Quad x, int* e) { return frexpq(x, e); }
bool QuadSignBit(Quad x) { return signbitq(x) != 0; }
}  // namespace
#endif

namespace {

using extended_detail::TrigOutcome;
using extended_detail::u128;
using extended_detail::Unpacked;

// Exact: 64 significand bits and the x87 exponent range fit in the quadruple format.
Quad ToQuad(const Unpacked& u) {
    const Quad magnitude = QuadScale(static_cast<Quad>(u.m), u.e);
    return u.negative ? -magnitude : magnitude;
}

// The finite quadruple value rounded to nearest, ties to even, and the distance of its 49
// dropped bits from their half, in quadruple units. Its 113 significand bits come out as an
// integer t = |q| * 2^(113 - exponent) in [2^112, 2^113), in two exact 64-bit halves.
TrigOutcome FromQuad(Quad q) {
    const bool negative = QuadSignBit(q);
    if (q == 0) return {negative ? -SoftExtended(0) : SoftExtended(0), ~std::uint64_t{0}};
    int exponent = 0;
    const Quad t = QuadScale(QuadFraction(negative ? -q : q, &exponent), 113);
    const auto high = static_cast<std::uint64_t>(QuadScale(t, -64));  // truncated: exact
    const auto low = static_cast<std::uint64_t>(t - QuadScale(static_cast<Quad>(high), 64));
    const u128 m = (u128{high} << 64) | low;
    const std::uint64_t dropped = low & ((std::uint64_t{1} << 49) - 1);
    const std::uint64_t half = std::uint64_t{1} << 48;
    const std::uint64_t distance = dropped > half ? dropped - half : half - dropped;
    return {extended_detail::RoundPack(negative, exponent - 113, m, false), distance};
}

}  // namespace

namespace extended_detail {
TrigOutcome SinThroughQuad(SoftExtended x) { return FromQuad(QuadSin(ToQuad(Unpack(x)))); }
TrigOutcome CosThroughQuad(SoftExtended x) { return FromQuad(QuadCos(ToQuad(Unpack(x)))); }
}  // namespace extended_detail
#endif

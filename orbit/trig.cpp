// Sine and cosine of the extended type (orbit/trig.h): the special values, the small angles and
// the choice of route for the others.
//
// An angle of at least 2^-20 goes through the quadruple format (trig_quad.cpp), or where there
// is none (32-bit ARM) takes the reduction route (trig_reduction.cpp), which rounds to the same
// bits.
//
// Small angles are where the quadruple route's near-halves have a structure: cos(m * 2^-32) for
// odd m is 1 - m^2 * 2^-65 + (a little), and 1 - m^2 * 2^-65 lies exactly halfway between two
// extended values, with the little rest below the quadruple's resolution for small m. So an
// angle below 2^-20 is summed from its Taylor series in 256-bit fixed point instead
// (orbit/fixed256.h), far beyond any such rest, and rounded once from there.
#include "orbit/trig.h"

#include <cstdint>

#include "orbit/fixed256.h"

namespace {

using extended_detail::Kind;
using extended_detail::RoundFixed;
using extended_detail::ToFixed;
using extended_detail::TrigOutcome;
using extended_detail::Unpacked;

// For 2^-33 <= x < 2^-20, exact as a fixed-point fraction.
SoftExtended SmallSin(bool negative, const Unpacked& u) {
    return RoundFixed(negative, extended_detail::SinSeries(ToFixed(u.m, u.e))).value;
}
SoftExtended SmallCos(const Unpacked& u) {
    return RoundFixed(false, extended_detail::CosSeries(ToFixed(u.m, u.e))).value;
}

SoftExtended One() { return SoftExtended(1); }

constexpr int SeriesTop = -20;     // series below 2^-20
constexpr int SeriesBottom = -33;  // below 2^-33: sin(x) rounds to x, cos(x) to 1

template <bool IsSine>
TrigOutcome Evaluate(SoftExtended x) {
    const Unpacked u = extended_detail::Unpack(x);
    constexpr std::uint64_t Clear = ~std::uint64_t{0};
    switch (u.kind) {
        case Kind::NaN:
        case Kind::Unsupported: return {x + x, Clear};  // NaN passed on
        case Kind::Infinite: return {x - x, Clear};     // the default NaN
        case Kind::Zero: return {IsSine ? x : One(), Clear};
        case Kind::Finite: break;
    }
    const int lead = u.e + 63;  // x = 1.f * 2^lead
    if (lead < SeriesBottom) return {IsSine ? x : One(), Clear};
    if (lead < SeriesTop) return {IsSine ? SmallSin(u.negative, u) : SmallCos(u), Clear};
#if defined(ORBITVIEW_HAS_QUADRUPLE)
    return IsSine ? extended_detail::SinThroughQuad(x) : extended_detail::CosThroughQuad(x);
#else
    return IsSine ? extended_detail::SinByReduction(x) : extended_detail::CosByReduction(x);
#endif
}

}  // namespace

namespace extended_detail {
TrigOutcome SinWithMargin(SoftExtended x) { return Evaluate<true>(x); }
TrigOutcome CosWithMargin(SoftExtended x) { return Evaluate<false>(x); }
}  // namespace extended_detail

SoftExtended Sin(SoftExtended x) { return Evaluate<true>(x).value; }
SoftExtended Cos(SoftExtended x) { return Evaluate<false>(x).value; }

// The reduction route of the extended sine and cosine (orbit/trig.h), the one that targets
// without a quadruple format (32-bit ARM) take: the angle times 2/pi from a table of its bits
// (every bit that matters for the largest extended exponent, orbit/trig_tables.inc), its
// fraction of a quarter turn in 256-bit fixed point, and the Taylor series of that fraction's
// angle, |r| <= pi/4, in the same fixed point. That is good to about 2^-170 of the result, so it
// rounds to the nearest extended value wherever the quadruple format does (and near many more
// middles); the tests hold the two routes to the same bits.
#include <array>
#include <cstdint>
#include <iterator>

#include "orbit/fixed256.h"
#include "orbit/trig.h"

namespace {

using extended_detail::Add;
using extended_detail::CosSeries;
using extended_detail::Fixed;
using extended_detail::IsZero;
using extended_detail::Multiply;
using extended_detail::RoundFixed;
using extended_detail::SinSeries;
using extended_detail::TrigOutcome;
using extended_detail::u128;
using extended_detail::Unpacked;

#include "orbit/trig_tables.inc"

SoftExtended One() { return SoftExtended(1); }

constexpr int TwoOverPiBits = 64 * static_cast<int>(std::size(TwoOverPi));

// 64 bits of floor(2/pi * 2^TwoOverPiBits) from bit j up (zeros above its top; j >= 0).
std::uint64_t TwoOverPiFrom(int j) {
    const auto word = [](int k) {
        return k < static_cast<int>(std::size(TwoOverPi)) ? TwoOverPi[std::size(TwoOverPi) - 1 - k]
                                                          : std::uint64_t{0};
    };
    const int k = j / 64, offset = j % 64;
    if (offset == 0) return word(k);
    return (word(k) >> offset) | (word(k + 1) << (64 - offset));
}

// |x| * 2/pi = 4n + quarter + fraction for x = m * 2^e, m with bit 63 set and e <= 16320.
struct QuarterTurns {
    unsigned quarter;  // mod 4
    Fixed fraction;    // in [0, 1), truncated to 256 bits
};

QuarterTurns Reduce(std::uint64_t m, int e) {
    // The 448 bits of the table from bit low up: the higher bits give multiples of 4 quarter
    // turns, the lower ones less than m * 2^(e + low - TwoOverPiBits) = m * 2^-446 < 2^-382.
    const int low = TwoOverPiBits - e + 2 - 448;
    std::array<std::uint64_t, 8> p{};  // m * window, value * 2^-446 quarter turns
    for (int i = 0; i < 7; ++i) {
        const u128 t = extended_detail::Product(m, TwoOverPiFrom(low + 64 * i)) + p[i];
        p[i] = static_cast<std::uint64_t>(t);
        p[i + 1] = static_cast<std::uint64_t>(t >> 64);
    }
    QuarterTurns r{static_cast<unsigned>(p[6] >> 62), {}};
    // Fraction bits 445 .. 190 of the product.
    for (int k = 0; k < 4; ++k) {
        const int bit = 190 + 64 * k;
        const int limb = bit / 64, offset = bit % 64;
        r.fraction[k] = (p[limb] >> offset) | (p[limb + 1] << (64 - offset));
    }
    return r;
}

// The reduction route for a finite nonzero x (see the top of this file).
template <bool IsSine>
TrigOutcome ByReduction(const Unpacked& u) {
    QuarterTurns t = Reduce(u.m, u.e);
    // |x| = (quarter + s) * pi/2 with s = fraction or fraction - 1, |s| <= 1/2.
    bool sBelowZero = false;
    if ((t.fraction[3] >> 63) != 0) {
        for (auto& limb : t.fraction) limb = ~limb;
        t.fraction = Add(t.fraction, Fixed{1, 0, 0, 0});
        ++t.quarter;
        sBelowZero = true;
    }
    // |r| = |s| * pi/2 = 2 * (|s| * pi/4) <= pi/4.
    Fixed r =
        Multiply(t.fraction, Fixed{PiOverFour[3], PiOverFour[2], PiOverFour[1], PiOverFour[0]});
    for (int i = 3; i > 0; --i) r[i] = (r[i] << 1) | (r[i - 1] >> 63);
    r[0] <<= 1;
    // sin(q * pi/2 + r) is sin r, cos r, -sin r, -cos r for q = 0..3; cos(y) = sin(y + pi/2);
    // the sign of x flips the sine only.
    const unsigned q = (t.quarter + (IsSine ? 0 : 1)) % 4;
    const bool cosine = q % 2 == 1;
    const bool negative = ((q >= 2) != (!cosine && sBelowZero)) != (IsSine && u.negative);
    if (IsZero(r)) return {cosine ? (negative ? -One() : One()) : SoftExtended(0), 0};
    return RoundFixed(negative, cosine ? CosSeries(r) : SinSeries(r));
}

}  // namespace

namespace extended_detail {
TrigOutcome SinByReduction(SoftExtended x) { return ByReduction<true>(Unpack(x)); }
TrigOutcome CosByReduction(SoftExtended x) { return ByReduction<false>(Unpack(x)); }
}  // namespace extended_detail

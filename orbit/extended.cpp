// Sine and cosine of the extended type.
//
// An angle of at least 2^-20 goes through the quadruple format (113-bit significand: long
// double where it is that format, __float128 with libquadmath elsewhere), which holds every
// extended value exactly; its sine or cosine, good to about one unit of its last place, is then
// rounded once to 64 bits. That is the nearest extended value unless the true result lies within
// a few quadruple units of the middle between two extended values.
//
// Where there is no quadruple format (32-bit ARM), the same angles take the reduction route:
// the angle times 2/pi from a table of its bits (every bit that matters for the largest
// extended exponent), its fraction of a quarter turn in 256-bit fixed point, and the Taylor
// series of that fraction's angle, |r| <= pi/4, in the same fixed point. That is good to about
// 2^-170 of the result, so it rounds to the nearest extended value wherever the quadruple
// format does (and near many more middles); the tests hold the two routes to the same bits.
//
// Small angles are where such near-halves have a structure: cos(m * 2^-32) for odd m is
// 1 - m^2 * 2^-65 + (a little), and 1 - m^2 * 2^-65 lies exactly halfway between two extended
// values, with the little rest below the quadruple's resolution for small m. So an angle below
// 2^-20 is summed from its Taylor series in 256-bit fixed point instead, far beyond any such
// rest, and rounded once from there.
//
// Nothing here reads a floating-point type through memory: the quadruple result is taken apart
// with frexp and ldexp, so the bits are the same in either byte order.

#include "orbit/extended.h"

#include <array>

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
#elif defined(__SIZEOF_FLOAT128__)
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

using extended_detail::Kind;
using extended_detail::TrigOutcome;
using extended_detail::u128;
using extended_detail::Unpacked;

#if defined(ORBITVIEW_HAS_QUADRUPLE)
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
#endif

// Unsigned 256-bit fixed point, value = limbs / 2^256 (limb 0 lowest).
using Fixed = std::array<std::uint64_t, 4>;

Fixed Add(const Fixed& a, const Fixed& b) {
    Fixed r{};
    u128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 s = u128{a[i]} + b[i] + carry;
        r[i] = static_cast<std::uint64_t>(s);
        carry = s >> 64;
    }
    return r;
}

Fixed Subtract(const Fixed& a, const Fixed& b) {  // a >= b
    Fixed r{};
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 d = u128{a[i]} - b[i] - borrow;
        r[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
    }
    return r;
}

// a * b / 2^256, truncated.
Fixed Multiply(const Fixed& a, const Fixed& b) {
    std::array<std::uint64_t, 8> p{};
    for (int i = 0; i < 4; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 4; ++j) {
            const u128 t = extended_detail::Product(a[i], b[j]) + p[i + j] + carry;
            p[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        p[i + 4] = static_cast<std::uint64_t>(carry);
    }
    return {p[4], p[5], p[6], p[7]};
}

Fixed DivideSmall(const Fixed& a, std::uint64_t d) {
    Fixed r{};
    u128 rem = 0;
    for (int i = 3; i >= 0; --i) {
        const u128 n = (rem << 64) | a[i];
        r[i] = static_cast<std::uint64_t>(n / d);
        rem = n % d;
    }
    return r;
}

bool IsZero(const Fixed& a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

// x = m * 2^e with 2^-33 <= x < 2^-20, as a fixed-point fraction (exact: the lowest bit of m
// lies at 2^-97 or above).
Fixed ToFixed(std::uint64_t m, int e) {
    Fixed r{};
    const int shift = 256 + e;  // bit position of m's lowest bit, 160..172
    r[shift / 64] = m << (shift % 64);
    if (shift % 64 != 0) r[shift / 64 + 1] = m >> (64 - shift % 64);
    return r;
}

// A positive fixed-point value below 1, rounded once to the extended format, and the distance
// of the 49 bits below the kept 64 from their half (as the quadruple route counts it). The
// series leaves the value a little uncertain in its last bits, and the true sine or cosine of a
// nonzero angle is never a binary fraction, so the part below the 128 kept bits is sticky.
TrigOutcome RoundFixed(bool negative, const Fixed& v) {
    int top = 3;
    while (top > 0 && v[top] == 0) --top;
    const int lz = std::countl_zero(v[top]);
    // The 128 bits from the leading one down, as m * 2^e (fewer, shifted up, below 2^-128).
    const int lead = 64 * top + 63 - lz;  // bit index of the leading one
    int low = lead - 127;                 // bit index of the lowest kept bit
    u128 m = 0;
    if (low < 0) {
        m = ((u128{v[1]} << 64) | v[0]) << -low;
    } else {
        for (int b = 0; b < 128; b += 64) {
            const int bit = low + b;
            const int limb = bit / 64, offset = bit % 64;
            std::uint64_t word = v[limb] >> offset;
            if (offset != 0 && limb + 1 < 4) word |= v[limb + 1] << (64 - offset);
            m |= u128{word} << b;
        }
    }
    const std::uint64_t dropped =
        static_cast<std::uint64_t>(m >> 15) & ((std::uint64_t{1} << 49) - 1);
    const std::uint64_t half = std::uint64_t{1} << 48;
    const std::uint64_t distance = dropped > half ? dropped - half : half - dropped;
    return {extended_detail::RoundPack(negative, low - 256, m, true), distance};
}

// sin(x) = x - x^3/3! + x^5/5! - ... for 0 <= x < 1.
Fixed SinSeries(const Fixed& x) {
    const Fixed x2 = Multiply(x, x);
    Fixed sum = x, term = x;
    for (std::uint64_t k = 2; !IsZero(term); k += 2) {
        term = DivideSmall(Multiply(term, x2), k * (k + 1));
        sum = (k / 2) % 2 == 1 ? Subtract(sum, term) : Add(sum, term);
    }
    return sum;
}

// cos(x) = 1 - (x^2/2! - x^4/4! + ...) for 2^-127 <= x < 1 (so that the result is below 1).
Fixed CosSeries(const Fixed& x) {
    const Fixed x2 = Multiply(x, x);
    Fixed term = DivideSmall(x2, 2);
    Fixed below = term;  // 1 - cos(x)
    for (std::uint64_t k = 3; !IsZero(term); k += 2) {
        term = DivideSmall(Multiply(term, x2), k * (k + 1));
        below = (k / 2) % 2 == 1 ? Subtract(below, term) : Add(below, term);
    }
    // 1 - below: the two's complement of below is 2^256 - below.
    Fixed one_minus{};
    for (int i = 0; i < 4; ++i) one_minus[i] = ~below[i];
    return Add(one_minus, Fixed{1, 0, 0, 0});
}

// For 2^-33 <= x < 2^-20, exact as a fixed-point fraction.
SoftExtended SmallSin(bool negative, const Unpacked& u) {
    return RoundFixed(negative, SinSeries(ToFixed(u.m, u.e))).value;
}
SoftExtended SmallCos(const Unpacked& u) {
    return RoundFixed(false, CosSeries(ToFixed(u.m, u.e))).value;
}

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
    const Quad q = ToQuad(u);
    return FromQuad(IsSine ? QuadSin(q) : QuadCos(q));
#else
    return ByReduction<IsSine>(u);
#endif
}

}  // namespace

namespace extended_detail {
TrigOutcome SinWithMargin(SoftExtended x) { return Evaluate<true>(x); }
TrigOutcome CosWithMargin(SoftExtended x) { return Evaluate<false>(x); }
#if defined(ORBITVIEW_HAS_QUADRUPLE)
TrigOutcome SinThroughQuad(SoftExtended x) { return FromQuad(QuadSin(ToQuad(Unpack(x)))); }
TrigOutcome CosThroughQuad(SoftExtended x) { return FromQuad(QuadCos(ToQuad(Unpack(x)))); }
#endif
TrigOutcome SinByReduction(SoftExtended x) { return ByReduction<true>(Unpack(x)); }
TrigOutcome CosByReduction(SoftExtended x) { return ByReduction<false>(Unpack(x)); }
}  // namespace extended_detail

SoftExtended Sin(SoftExtended x) { return Evaluate<true>(x).value; }
SoftExtended Cos(SoftExtended x) { return Evaluate<false>(x).value; }

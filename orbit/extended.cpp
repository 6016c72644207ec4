// Sine and cosine of the extended type.
//
// An angle of at least 2^-20 goes through the quadruple format (113-bit significand: long
// double where it is that format, __float128 with libquadmath elsewhere), which holds every
// extended value exactly; its sine or cosine, good to about one unit of its last place, is then
// rounded once to 64 bits. That is the nearest extended value unless the true result lies within
// a few quadruple units of the middle between two extended values.
//
// Small angles are where such near-halves have a structure: cos(m * 2^-32) for odd m is
// 1 - m^2 * 2^-65 + (a little), and 1 - m^2 * 2^-65 lies exactly halfway between two extended
// values, with the little rest below the quadruple's resolution for small m. So an angle below
// 2^-20 is summed from its Taylor series in 256-bit fixed point instead, far beyond any such
// rest, and rounded once from there.

#include "orbit/extended.h"

#include <array>
#include <cstring>

#if LDBL_MANT_DIG == 113
#include <cmath>
namespace {
using Quad = long double;
Quad QuadSin(Quad x) { return sinl(x); }
Quad QuadCos(Quad x) { return cosl(x); }
Quad QuadScale(Quad x, int e) { return ldexpl(x, e); }
}  // namespace
#elif defined(__SIZEOF_FLOAT128__)
#include <quadmath.h>
namespace {
using Quad = __float128;
Quad QuadSin(Quad x) { return sinq(x); }
Quad QuadCos(Quad x) { return cosq(x); }
Quad QuadScale(Quad x, int e) { return ldexpq(x, e); }
}  // namespace
#else
#error "no quadruple-precision format for the sine and cosine of the extended type"
#endif

namespace {

using extended_detail::Kind;
using extended_detail::TrigOutcome;
using extended_detail::u128;
using extended_detail::Unpacked;

static_assert(sizeof(Quad) == 16);

// Exact: 64 significand bits and the x87 exponent range fit in the quadruple format.
Quad ToQuad(const Unpacked& u) {
    const Quad magnitude = QuadScale(static_cast<Quad>(u.m), u.e);
    return u.negative ? -magnitude : magnitude;
}

// The finite quadruple value rounded to nearest, ties to even, and the distance of its 49
// dropped bits from their half, in quadruple units.
TrigOutcome FromQuad(Quad q) {
    std::uint64_t word[2];
    std::memcpy(word, &q, sizeof word);  // little-endian: word[1] holds sign and exponent
    const bool negative = (word[1] >> 63) != 0;
    const int biased = static_cast<int>((word[1] >> 48) & 0x7fff);
    u128 m = (u128{word[1] & 0xffffffffffffu} << 64) | word[0];
    if (m == 0 && biased == 0)
        return {negative ? -SoftExtended(0) : SoftExtended(0), ~std::uint64_t{0}};
    int e = 1 - 16383 - 112;
    if (biased != 0) {
        m |= u128{1} << 112;
        e = biased - 16383 - 112;
    }
    const std::uint64_t dropped = static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << 49) - 1);
    const std::uint64_t half = std::uint64_t{1} << 48;
    const std::uint64_t distance = dropped > half ? dropped - half : half - dropped;
    return {SoftExtended::RoundPack(negative, e, m, false), distance};
}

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
            const u128 t = u128{a[i]} * b[j] + p[i + j] + carry;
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

// A positive fixed-point value below 1, rounded once to the extended format. The series
// leaves the value a little uncertain in its last bits, and the true sine or cosine of a
// nonzero angle is never a binary fraction, so the part below the 128 kept bits is sticky.
SoftExtended RoundFixed(bool negative, const Fixed& v) {
    int top = 3;
    while (v[top] == 0) --top;
    const int lz = std::countl_zero(v[top]);
    // The 128 bits from the leading one down, as m * 2^e.
    const int lead = 64 * top + 63 - lz;  // bit index of the leading one
    const int low = lead - 127;           // bit index of the lowest kept bit (>= 0 here)
    u128 m = 0;
    for (int b = 0; b < 128; b += 64) {
        const int bit = low + b;
        const int limb = bit / 64, offset = bit % 64;
        std::uint64_t word = v[limb] >> offset;
        if (offset != 0 && limb + 1 < 4) word |= v[limb + 1] << (64 - offset);
        m |= u128{word} << b;
    }
    return SoftExtended::RoundPack(negative, low - 256, m, true);
}

// sin(x) = x - x^3/3! + x^5/5! - ..., cos(x) = 1 - (x^2/2! - x^4/4! + ...), for 2^-33 <= x < 2^-20.
SoftExtended SmallSin(bool negative, const Unpacked& u) {
    const Fixed x = ToFixed(u.m, u.e);
    const Fixed x2 = Multiply(x, x);
    Fixed sum = x, term = x;
    for (std::uint64_t k = 2; !IsZero(term); k += 2) {
        term = DivideSmall(Multiply(term, x2), k * (k + 1));
        sum = (k / 2) % 2 == 1 ? Subtract(sum, term) : Add(sum, term);
    }
    return RoundFixed(negative, sum);
}

SoftExtended SmallCos(const Unpacked& u) {
    const Fixed x = ToFixed(u.m, u.e);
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
    one_minus = Add(one_minus, Fixed{1, 0, 0, 0});
    return RoundFixed(false, one_minus);
}

constexpr int SeriesTop = -20;     // series below 2^-20
constexpr int SeriesBottom = -33;  // below 2^-33: sin(x) rounds to x, cos(x) to 1

SoftExtended One() { return SoftExtended(1); }

template <bool IsSine>
TrigOutcome Evaluate(SoftExtended x) {
    const Unpacked u = x.Unpack();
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
    const Quad q = ToQuad(u);
    return FromQuad(IsSine ? QuadSin(q) : QuadCos(q));
}

}  // namespace

namespace extended_detail {
TrigOutcome SinWithMargin(SoftExtended x) { return Evaluate<true>(x); }
TrigOutcome CosWithMargin(SoftExtended x) { return Evaluate<false>(x); }
TrigOutcome SinThroughQuad(SoftExtended x) { return FromQuad(QuadSin(ToQuad(x.Unpack()))); }
TrigOutcome CosThroughQuad(SoftExtended x) { return FromQuad(QuadCos(ToQuad(x.Unpack()))); }
}  // namespace extended_detail

SoftExtended Sin(SoftExtended x) { return Evaluate<true>(x).value; }
SoftExtended Cos(SoftExtended x) { return Evaluate<false>(x).value; }

#ifdef ORBITVIEW_HAS_HARDWARE_EXTENDED
SoftExtended HardwareExtended::ToSoft() const {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &v_, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v_) + 8, 2);
    return SoftExtended::FromBits(signExponent, significand);
}

namespace {
HardwareExtended ToHardware(SoftExtended x) {
    long double v = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signExponent = x.SignExponent();
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &signExponent, 2);
    return HardwareExtended(v);
}
}  // namespace

HardwareExtended Sin(HardwareExtended x) { return ToHardware(Sin(x.ToSoft())); }
HardwareExtended Cos(HardwareExtended x) { return ToHardware(Cos(x.ToSoft())); }
#endif

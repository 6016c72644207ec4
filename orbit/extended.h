// The extended-precision number of the orbit arithmetic: the x87 extended format (sign, 15-bit
// exponent with bias 16383, 64-bit significand with an explicit integer bit), round to nearest
// with ties to even, subnormals, signed zeros, infinities and NaN.
//
// SoftExtended is the portable implementation in integer arithmetic; it gives the bits of the
// x87 unit (masked exceptions, 64-bit precision control), NaN results included, in either byte
// order and with or without a 128-bit integer type. Where the compiler's long double is that
// format (x86-64, i386), HardwareExtended wraps it as the fast path and Extended names it,
// unless ORBITVIEW_PORTABLE_EXTENDED is set; everywhere else Extended is SoftExtended.
//
// Only the operations the orbit code needs: from float and int, decimal constants (the nearest
// extended value), + - * /, negation, comparisons, to float (rounded to nearest, subnormals and
// overflow included), and Sin and Cos, which give the extended value nearest to the true result.
#pragma once

#include <bit>
#include <cfloat>
#include <compare>
#include <cstdint>

#include "orbit/wide128.h"

namespace extended_detail {

inline constexpr int Bias = 16383;
inline constexpr int MaxBiased = 0x7fff;
// The value of the lowest significand bit of a subnormal: 2^(1 - 16383 - 63).
inline constexpr int QuantumExponent = 1 - Bias - 63;
inline constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;
// The x87 unit's answer to an invalid operation ("real indefinite").
inline constexpr std::uint16_t DefaultNanSignExponent = 0xffff;
inline constexpr std::uint64_t DefaultNanSignificand = 0xc000000000000000u;

// m / 2^shift rounded to nearest, ties to even; sticky says that the true value is a little
// more than m (bits below m that are not all zero). shift >= 1.
constexpr u128 ShiftRightRounded(u128 m, int shift, bool sticky) {
    if (shift > 128) return 0;  // below half of the unit, even with the sticky part
    if (shift == 128) {
        const u128 half = u128{1} << 127;
        return (m > half || (m == half && sticky)) ? 1 : 0;
    }
    const u128 q = m >> shift;
    const u128 rem = m & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    const bool up = rem > half || (rem == half && (sticky || (q & 1) != 0));
    return q + (up ? 1 : 0);
}

enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN, Unsupported };

// A value as sign, kind and, when finite and nonzero, m * 2^e with bit 63 of m set.
struct Unpacked {
    bool negative;
    Kind kind;
    int e;
    std::uint64_t m;
};

}  // namespace extended_detail

class SoftExtended {
public:
    constexpr SoftExtended() = default;  // +0
    constexpr SoftExtended(float value) {
        *this = FromFloatBits(std::bit_cast<std::uint32_t>(value));
    }
    constexpr SoftExtended(int value) {
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative
                                            ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
        if (magnitude != 0)
            *this = RoundPack(negative, 0, magnitude, false);
        else
            *this = FromBits(negative ? 0x8000 : 0, 0);
    }

    // sign bit 15 and biased exponent bits 14..0; the 64-bit significand with its integer bit.
    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) {
        SoftExtended x;
        x.signExponent_ = signExponent;
        x.significand_ = significand;
        return x;
    }
    constexpr std::uint16_t SignExponent() const { return signExponent_; }
    constexpr std::uint64_t Significand() const { return significand_; }

    // The extended value nearest to a decimal literal of digits with at most one '.', such as
    // "1.570795"; at most 19 digits in all. Anything else does not compile.
    static consteval SoftExtended Decimal(const char* text) {
        std::uint64_t numerator = 0, denominator = 1;
        int digits = 0;
        bool point = false;
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p == '.' && !point) {
                point = true;
                continue;
            }
            if (*p == '\'') continue;
            if (*p < '0' || *p > '9' || ++digits > 19) throw "not a plain decimal literal";
            numerator = numerator * 10 + static_cast<std::uint64_t>(*p - '0');
            if (point) denominator *= 10;
        }
        if (digits == 0) throw "not a plain decimal literal";
        // Both integers are exact; the quotient is rounded once.
        return FromUnsigned(numerator) / FromUnsigned(denominator);
    }

    constexpr explicit operator float() const { return std::bit_cast<float>(ToFloatBits()); }

    constexpr bool IsNaN() const { return Unpack().kind == extended_detail::Kind::NaN; }

    // Flips the sign, NaN included (the x87 FCHS).
    friend constexpr SoftExtended operator-(SoftExtended x) {
        x.signExponent_ ^= 0x8000;
        return x;
    }
    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        return Add(a, b, false);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
        return Add(a, b, true);
    }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        return Multiply(a, b);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return Divide(a, b); }

    // Unordered when either side is NaN; -0 and +0 are equal.
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
        return Compare(a, b);
    }
    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        return Compare(a, b) == std::partial_ordering::equivalent;
    }

    friend SoftExtended Sin(SoftExtended x);
    friend SoftExtended Cos(SoftExtended x);

    // m * 2^e (m != 0) rounded to the format, with sticky as in ShiftRightRounded; overflow
    // gives an infinity, underflow a subnormal or a zero of the sign.
    static constexpr SoftExtended RoundPack(bool negative, int e, extended_detail::u128 m,
                                            bool sticky) {
        using namespace extended_detail;
        const int n = BitLength(m);
        const int lead = e + n - 1;
        int biased = lead + Bias;
        const std::uint16_t sign = negative ? 0x8000 : 0;
        if (biased >= 1) {
            const int shift = n - 64;
            u128 q = shift <= 0 ? m << -shift : ShiftRightRounded(m, shift, sticky);
            if ((q >> 64) != 0) {
                q >>= 1;
                ++biased;
            }
            if (biased >= MaxBiased) return FromBits(sign | MaxBiased, IntegerBit);
            return FromBits(static_cast<std::uint16_t>(sign | biased),
                            static_cast<std::uint64_t>(q));
        }
        // Subnormal: units of 2^QuantumExponent; a carry into bit 63 makes it the smallest normal.
        const auto q =
            static_cast<std::uint64_t>(ShiftRightRounded(m, QuantumExponent - e, sticky));
        return FromBits(static_cast<std::uint16_t>(sign | ((q & IntegerBit) != 0 ? 1 : 0)), q);
    }

    constexpr extended_detail::Unpacked Unpack() const {
        using namespace extended_detail;
        const bool negative = (signExponent_ & 0x8000) != 0;
        const int biased = signExponent_ & MaxBiased;
        const std::uint64_t m = significand_;
        if (biased == MaxBiased) {
            if ((m & IntegerBit) == 0)
                return {negative, Kind::Unsupported, 0, 0};  // pseudo-NaN/inf
            return {negative, (m << 1) == 0 ? Kind::Infinite : Kind::NaN, 0, 0};
        }
        if (biased == 0) {
            // Subnormal, or a pseudo-denormal (integer bit set), which counts as exponent 1.
            if (m == 0) return {negative, Kind::Zero, 0, 0};
            const int lz = std::countl_zero(m);
            return {negative, Kind::Finite, QuantumExponent - lz, m << lz};
        }
        if ((m & IntegerBit) == 0) return {negative, Kind::Unsupported, 0, 0};  // unnormal
        return {negative, Kind::Finite, biased - Bias - 63, m};
    }

private:
    static constexpr SoftExtended DefaultNaN() {
        return FromBits(extended_detail::DefaultNanSignExponent,
                        extended_detail::DefaultNanSignificand);
    }
    static constexpr SoftExtended Infinity(bool negative) {
        return FromBits(negative ? 0xffff : 0x7fff, extended_detail::IntegerBit);
    }
    static constexpr SoftExtended Zero(bool negative) { return FromBits(negative ? 0x8000 : 0, 0); }
    static constexpr SoftExtended FromUnsigned(std::uint64_t v) {
        return v == 0 ? Zero(false) : RoundPack(false, 0, v, false);
    }
    constexpr SoftExtended Quieted() const {
        return FromBits(signExponent_, significand_ | extended_detail::QuietBit);
    }

    // The x87 rules for a NaN operand: a quiet NaN wins over a signalling one; of two of the same
    // kind, the one with the larger significand; the result is always quiet. An unsupported
    // encoding is an invalid operand.
    static constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
        using extended_detail::Kind;
        const Kind ka = a.Unpack().kind, kb = b.Unpack().kind;
        if (ka == Kind::Unsupported || kb == Kind::Unsupported) return DefaultNaN();
        if (ka == Kind::NaN && kb == Kind::NaN) {
            const bool qa = (a.significand_ & extended_detail::QuietBit) != 0;
            const bool qb = (b.significand_ & extended_detail::QuietBit) != 0;
            if (qa != qb) return qa ? a : b;
            if (a.significand_ != b.significand_)
                return (a.significand_ > b.significand_ ? a : b).Quieted();
            return ((a.signExponent_ & 0x8000) != 0 ? b : a).Quieted();  // the positive one
        }
        return (ka == Kind::NaN ? a : b).Quieted();
    }
    static constexpr bool EitherNaN(const extended_detail::Unpacked& a,
                                    const extended_detail::Unpacked& b) {
        using extended_detail::Kind;
        return a.kind == Kind::NaN || a.kind == Kind::Unsupported || b.kind == Kind::NaN ||
               b.kind == Kind::Unsupported;
    }

    static constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) {
        using namespace extended_detail;
        Unpacked ua = a.Unpack(), ub = b.Unpack();
        if (EitherNaN(ua, ub)) return PropagateNaN(a, b);
        if (subtract) {
            ub.negative = !ub.negative;
            b = -b;
        }
        if (ua.kind == Kind::Infinite || ub.kind == Kind::Infinite) {
            if (ua.kind == Kind::Infinite && ub.kind == Kind::Infinite &&
                ua.negative != ub.negative)
                return DefaultNaN();
            return Infinity(ua.kind == Kind::Infinite ? ua.negative : ub.negative);
        }
        if (ua.kind == Kind::Zero && ub.kind == Kind::Zero) return Zero(ua.negative && ub.negative);
        if (ua.kind == Kind::Zero) return b;
        if (ub.kind == Kind::Zero) return a;

        if (ua.e < ub.e || (ua.e == ub.e && ua.m < ub.m)) {
            const Unpacked t = ua;
            ua = ub;
            ub = t;
        }
        // 62 guard bits below both significands; what the alignment shifts out is sticky.
        const u128 A = u128{ua.m} << 62;
        u128 B = u128{ub.m} << 62;
        const int d = ua.e - ub.e;
        bool sticky = false;
        if (d >= 128) {
            B = 0;
            sticky = true;
        } else if (d > 0) {
            sticky = (B & ((u128{1} << d) - 1)) != 0;
            B >>= d;
        }
        const int e = ua.e - 62;
        if (ua.negative == ub.negative) return RoundPack(ua.negative, e, A + B, sticky);
        if (A == B && !sticky) return Zero(false);  // exact cancellation
        // A - (B + a fraction) = (A - B - 1) + (1 - the fraction).
        return RoundPack(ua.negative, e, A - B - (sticky ? 1 : 0), sticky);
    }

    static constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b) {
        using namespace extended_detail;
        const Unpacked ua = a.Unpack(), ub = b.Unpack();
        if (EitherNaN(ua, ub)) return PropagateNaN(a, b);
        const bool negative = ua.negative != ub.negative;
        if (ua.kind == Kind::Infinite || ub.kind == Kind::Infinite) {
            if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return DefaultNaN();
            return Infinity(negative);
        }
        if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return Zero(negative);
        return RoundPack(negative, ua.e + ub.e, Product(ua.m, ub.m), false);
    }

    static constexpr SoftExtended Divide(SoftExtended a, SoftExtended b) {
        using namespace extended_detail;
        const Unpacked ua = a.Unpack(), ub = b.Unpack();
        if (EitherNaN(ua, ub)) return PropagateNaN(a, b);
        const bool negative = ua.negative != ub.negative;
        if (ua.kind == Kind::Infinite)
            return ub.kind == Kind::Infinite ? DefaultNaN() : Infinity(negative);
        if (ub.kind == Kind::Infinite) return Zero(negative);
        if (ub.kind == Kind::Zero) return ua.kind == Kind::Zero ? DefaultNaN() : Infinity(negative);
        if (ua.kind == Kind::Zero) return Zero(negative);
        // 128 quotient bits in two steps of long division; the last remainder is sticky.
        const u128 n1 = u128{ua.m} << 63;
        const u128 q1 = n1 / ub.m, r1 = n1 % ub.m;
        const u128 n2 = r1 << 64;
        const u128 q2 = n2 / ub.m, r2 = n2 % ub.m;
        return RoundPack(negative, ua.e - ub.e - 127, (q1 << 64) | q2, r2 != 0);
    }

    static constexpr std::partial_ordering Compare(SoftExtended a, SoftExtended b) {
        using namespace extended_detail;
        const Unpacked ua = a.Unpack(), ub = b.Unpack();
        if (EitherNaN(ua, ub)) return std::partial_ordering::unordered;
        if (ua.kind == Kind::Zero && ub.kind == Kind::Zero)
            return std::partial_ordering::equivalent;
        // Signed magnitude: -1, 0 or +1 for the sign, then the magnitude.
        const int sa = ua.kind == Kind::Zero ? 0 : ua.negative ? -1 : 1;
        const int sb = ub.kind == Kind::Zero ? 0 : ub.negative ? -1 : 1;
        if (sa != sb) return sa < sb ? std::partial_ordering::less : std::partial_ordering::greater;
        // Same sign, both nonzero: compare magnitudes.
        const auto rank = [](const Unpacked& u) { return u.kind == Kind::Infinite ? 1 : 0; };
        std::partial_ordering magnitude = std::partial_ordering::equivalent;
        if (rank(ua) != rank(ub))
            magnitude = rank(ua) <=> rank(ub);
        else if (ua.kind == Kind::Finite && ua.e != ub.e)
            magnitude = ua.e <=> ub.e;
        else if (ua.kind == Kind::Finite)
            magnitude = ua.m <=> ub.m;
        if (sa > 0) return magnitude;
        // The zero of a comparison, not a pointer. NOLINTNEXTLINE(modernize-use-nullptr)
        return 0 <=> magnitude;  // reversed for negatives
    }

    static constexpr SoftExtended FromFloatBits(std::uint32_t bits) {
        using namespace extended_detail;
        const bool negative = (bits >> 31) != 0;
        const std::uint32_t biased = (bits >> 23) & 0xffu;
        const std::uint64_t fraction = bits & 0x7fffffu;
        const std::uint16_t sign = negative ? 0x8000 : 0;
        if (biased == 0xff) {
            // A signalling NaN is quieted on the way in, as the x87 load does.
            if (fraction == 0) return Infinity(negative);
            return FromBits(sign | MaxBiased, IntegerBit | QuietBit | (fraction << 40));
        }
        if (biased == 0)
            return fraction == 0 ? Zero(negative) : RoundPack(negative, -149, fraction, false);
        return FromBits(static_cast<std::uint16_t>(sign | (biased - 127 + Bias)),
                        IntegerBit | (fraction << 40));
    }

    constexpr std::uint32_t ToFloatBits() const {
        using namespace extended_detail;
        const Unpacked u = Unpack();
        const std::uint32_t sign = u.negative ? 0x80000000u : 0;
        switch (u.kind) {
            case Kind::Unsupported: return 0xffc00000u;  // the float's default NaN
            case Kind::NaN:
                return sign | 0x7fc00000u |
                       static_cast<std::uint32_t>((significand_ >> 40) & 0x3fffffu);
            case Kind::Infinite: return sign | 0x7f800000u;
            case Kind::Zero: return sign;
            case Kind::Finite: break;
        }
        int biased = u.e + 63 + 127;
        if (biased >= 1) {
            std::uint64_t q = static_cast<std::uint64_t>(ShiftRightRounded(u.m, 40, false));
            if (q == (std::uint64_t{1} << 24)) {
                q >>= 1;
                ++biased;
            }
            if (biased >= 0xff) return sign | 0x7f800000u;
            return sign | (static_cast<std::uint32_t>(biased) << 23) |
                   static_cast<std::uint32_t>(q & 0x7fffffu);
        }
        // Float subnormal, units of 2^-149; a carry into bit 23 gives the smallest normal.
        return sign | static_cast<std::uint32_t>(
                          static_cast<std::uint64_t>(ShiftRightRounded(u.m, -149 - u.e, false)));
    }

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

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

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))
#define ORBITVIEW_HAS_HARDWARE_EXTENDED 1

// The hardware's extended format: every operation is one x87 instruction. Sin and Cos go the
// same way as SoftExtended's (the C library's sinl and cosl miss the nearest value in about one
// case in a hundred).
class HardwareExtended {
public:
    constexpr HardwareExtended() = default;
    constexpr HardwareExtended(float value) : v_(value) {}
    constexpr HardwareExtended(int value) : v_(value) {}
    constexpr explicit HardwareExtended(long double value) : v_(value) {}
    constexpr explicit HardwareExtended(SoftExtended x) : v_(FromSoft(x)) {}

    static consteval HardwareExtended Decimal(const char* text) {
        return HardwareExtended(SoftExtended::Decimal(text));
    }

    constexpr long double Value() const { return v_; }
    SoftExtended ToSoft() const;
    constexpr explicit operator float() const { return static_cast<float>(v_); }
    constexpr bool IsNaN() const { return v_ != v_; }

    friend constexpr HardwareExtended operator-(HardwareExtended x) {
        return HardwareExtended(-x.v_);
    }
    friend constexpr HardwareExtended operator+(HardwareExtended a, HardwareExtended b) {
        return HardwareExtended(a.v_ + b.v_);
    }
    friend constexpr HardwareExtended operator-(HardwareExtended a, HardwareExtended b) {
        return HardwareExtended(a.v_ - b.v_);
    }
    friend constexpr HardwareExtended operator*(HardwareExtended a, HardwareExtended b) {
        return HardwareExtended(a.v_ * b.v_);
    }
    friend constexpr HardwareExtended operator/(HardwareExtended a, HardwareExtended b) {
        return HardwareExtended(a.v_ / b.v_);
    }
    friend constexpr std::partial_ordering operator<=>(HardwareExtended a, HardwareExtended b) {
        return a.v_ <=> b.v_;
    }
    friend constexpr bool operator==(HardwareExtended a, HardwareExtended b) {
        return a.v_ == b.v_;
    }

    friend HardwareExtended Sin(HardwareExtended x);
    friend HardwareExtended Cos(HardwareExtended x);

private:
    // Exact for the normal values that decimal constants give.
    static constexpr long double FromSoft(SoftExtended x) {
        const extended_detail::Unpacked u = x.Unpack();
        if (u.kind != extended_detail::Kind::Finite) return u.negative ? -0.0L : 0.0L;
        long double v = static_cast<long double>(u.m);
        for (int e = u.e; e > 0; --e) v *= 2;
        for (int e = u.e; e < 0; ++e) v /= 2;
        return u.negative ? -v : v;
    }

    long double v_ = 0;
};

HardwareExtended Sin(HardwareExtended x);
HardwareExtended Cos(HardwareExtended x);
#endif

#if defined(ORBITVIEW_HAS_HARDWARE_EXTENDED) && !defined(ORBITVIEW_PORTABLE_EXTENDED)
using Extended = HardwareExtended;
#else
using Extended = SoftExtended;
#endif

// 0.1_ext: the Extended value nearest to the decimal literal.
consteval Extended operator""_ext(const char* text) { return Extended::Decimal(text); }

// SoftExtended, the portable extended type: the x87 extended format in integer arithmetic, with
// the bits of the x87 unit (masked exceptions, 64-bit precision control), NaN results included,
// in either byte order and with or without a 128-bit integer type. Every operation is constexpr,
// so that decimal constants are rounded by the compiler.
//
// The type itself holds the two fields and the operators; how a value is taken apart, rounded
// and put together again is in extended_detail below it, where the sine and cosine routes
// (orbit/trig.h) reach it too.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

#include "orbit/wide128.h"

class SoftExtended;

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

// The arithmetic behind the type's constructors and operators, defined below the type.
//
// m * 2^e (m != 0) rounded to the format, with sticky as in ShiftRightRounded; overflow gives
// an infinity, underflow a subnormal or a zero of the sign.
constexpr SoftExtended RoundPack(bool negative, int e, u128 m, bool sticky);
// x taken apart; a pseudo-denormal comes out normalised, the encodings that the x87 unit
// refuses as Unsupported.
constexpr Unpacked Unpack(SoftExtended x);
constexpr SoftExtended FromUnsigned(std::uint64_t v);
constexpr SoftExtended FromFloatBits(std::uint32_t bits);
constexpr std::uint32_t ToFloatBits(SoftExtended x);
constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract);
constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b);
constexpr SoftExtended Divide(SoftExtended a, SoftExtended b);
constexpr std::partial_ordering Compare(SoftExtended a, SoftExtended b);

}  // namespace extended_detail

class SoftExtended {
public:
    constexpr SoftExtended() = default;  // +0
    constexpr SoftExtended(float value) {
        *this = extended_detail::FromFloatBits(std::bit_cast<std::uint32_t>(value));
    }
    constexpr SoftExtended(int value) {
        const bool negative = value < 0;
        const std::uint64_t magnitude = negative
                                            ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                            : static_cast<std::uint64_t>(value);
        if (magnitude != 0)
            *this = extended_detail::RoundPack(negative, 0, magnitude, false);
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
        return extended_detail::FromUnsigned(numerator) /
               extended_detail::FromUnsigned(denominator);
    }

    constexpr explicit operator float() const {
        return std::bit_cast<float>(extended_detail::ToFloatBits(*this));
    }

    constexpr bool IsNaN() const {
        return extended_detail::Unpack(*this).kind == extended_detail::Kind::NaN;
    }

    // Flips the sign, NaN included (the x87 FCHS).
    friend constexpr SoftExtended operator-(SoftExtended x) {
        x.signExponent_ ^= 0x8000;
        return x;
    }
    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) {
        return extended_detail::Add(a, b, false);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) {
        return extended_detail::Add(a, b, true);
    }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) {
        return extended_detail::Multiply(a, b);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) {
        return extended_detail::Divide(a, b);
    }

    // Unordered when either side is NaN; -0 and +0 are equal.
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
        return extended_detail::Compare(a, b);
    }
    friend constexpr bool operator==(SoftExtended a, SoftExtended b) {
        return extended_detail::Compare(a, b) == std::partial_ordering::equivalent;
    }

private:
    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

namespace extended_detail {

constexpr bool IsNegative(SoftExtended x) { return (x.SignExponent() & 0x8000) != 0; }

constexpr SoftExtended RoundPack(bool negative, int e, u128 m, bool sticky) {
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
        if (biased >= MaxBiased) return SoftExtended::FromBits(sign | MaxBiased, IntegerBit);
        return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | biased),
                                      static_cast<std::uint64_t>(q));
    }
    // Subnormal: units of 2^QuantumExponent; a carry into bit 63 makes it the smallest normal.
    const auto q = static_cast<std::uint64_t>(ShiftRightRounded(m, QuantumExponent - e, sticky));
    return SoftExtended::FromBits(
        static_cast<std::uint16_t>(sign | ((q & IntegerBit) != 0 ? 1 : 0)), q);
}

constexpr Unpacked Unpack(SoftExtended x) {
    const bool negative = IsNegative(x);
    const int biased = x.SignExponent() & MaxBiased;
    const std::uint64_t m = x.Significand();
    if (biased == MaxBiased) {
        if ((m & IntegerBit) == 0) return {negative, Kind::Unsupported, 0, 0};  // pseudo-NaN/inf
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

constexpr SoftExtended DefaultNaN() {
    return SoftExtended::FromBits(DefaultNanSignExponent, DefaultNanSignificand);
}
constexpr SoftExtended Infinity(bool negative) {
    return SoftExtended::FromBits(negative ? 0xffff : 0x7fff, IntegerBit);
}
constexpr SoftExtended Zero(bool negative) {
    return SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
}
constexpr SoftExtended FromUnsigned(std::uint64_t v) {
    return v == 0 ? Zero(false) : RoundPack(false, 0, v, false);
}
constexpr SoftExtended Quieted(SoftExtended x) {
    return SoftExtended::FromBits(x.SignExponent(), x.Significand() | QuietBit);
}

// The x87 rules for a NaN operand: a quiet NaN wins over a signalling one; of two of the same
// kind, the one with the larger significand; the result is always quiet. An unsupported
// encoding is an invalid operand.
constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
    const Kind ka = Unpack(a).kind, kb = Unpack(b).kind;
    if (ka == Kind::Unsupported || kb == Kind::Unsupported) return DefaultNaN();
    if (ka == Kind::NaN && kb == Kind::NaN) {
        const bool qa = (a.Significand() & QuietBit) != 0;
        const bool qb = (b.Significand() & QuietBit) != 0;
        if (qa != qb) return qa ? a : b;
        if (a.Significand() != b.Significand())
            return Quieted(a.Significand() > b.Significand() ? a : b);
        return Quieted(IsNegative(a) ? b : a);  // the positive one
    }
    return Quieted(ka == Kind::NaN ? a : b);
}
constexpr bool EitherNaN(const Unpacked& a, const Unpacked& b) {
    return a.kind == Kind::NaN || a.kind == Kind::Unsupported || b.kind == Kind::NaN ||
           b.kind == Kind::Unsupported;
}

constexpr SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) {
    Unpacked ua = Unpack(a), ub = Unpack(b);
    if (EitherNaN(ua, ub)) return PropagateNaN(a, b);
    if (subtract) {
        ub.negative = !ub.negative;
        b = -b;
    }
    if (ua.kind == Kind::Infinite || ub.kind == Kind::Infinite) {
        if (ua.kind == Kind::Infinite && ub.kind == Kind::Infinite && ua.negative != ub.negative)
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

constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b) {
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    if (EitherNaN(ua, ub)) return PropagateNaN(a, b);
    const bool negative = ua.negative != ub.negative;
    if (ua.kind == Kind::Infinite || ub.kind == Kind::Infinite) {
        if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return DefaultNaN();
        return Infinity(negative);
    }
    if (ua.kind == Kind::Zero || ub.kind == Kind::Zero) return Zero(negative);
    return RoundPack(negative, ua.e + ub.e, Product(ua.m, ub.m), false);
}

constexpr SoftExtended Divide(SoftExtended a, SoftExtended b) {
    const Unpacked ua = Unpack(a), ub = Unpack(b);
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

constexpr std::partial_ordering Compare(SoftExtended a, SoftExtended b) {
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    if (EitherNaN(ua, ub)) return std::partial_ordering::unordered;
    if (ua.kind == Kind::Zero && ub.kind == Kind::Zero) return std::partial_ordering::equivalent;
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

constexpr SoftExtended FromFloatBits(std::uint32_t bits) {
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xffu;
    const std::uint64_t fraction = bits & 0x7fffffu;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (biased == 0xff) {
        // A signalling NaN is quieted on the way in, as the x87 load does.
        if (fraction == 0) return Infinity(negative);
        return SoftExtended::FromBits(sign | MaxBiased, IntegerBit | QuietBit | (fraction << 40));
    }
    if (biased == 0)
        return fraction == 0 ? Zero(negative) : RoundPack(negative, -149, fraction, false);
    return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | (biased - 127 + Bias)),
                                  IntegerBit | (fraction << 40));
}

constexpr std::uint32_t ToFloatBits(SoftExtended x) {
    const Unpacked u = Unpack(x);
    const std::uint32_t sign = u.negative ? 0x80000000u : 0;
    switch (u.kind) {
        case Kind::Unsupported: return 0xffc00000u;  // the float's default NaN
        case Kind::NaN:
            return sign | 0x7fc00000u |
                   static_cast<std::uint32_t>((x.Significand() >> 40) & 0x3fffffu);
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

}  // namespace extended_detail

// The extended-precision number of the orbit arithmetic: the x87 extended format (sign, 15-bit
// exponent with bias 16383, 64-bit significand with an explicit integer bit), round to nearest
// with ties to even, subnormals, signed zeros, infinities and NaN.
//
// SoftExtended (orbit/soft_extended.h) is the portable implementation in integer arithmetic;
// it gives the bits of the x87 unit (masked exceptions, 64-bit precision control), NaN results
// included, in either byte order and with or without a 128-bit integer type. Where the
// compiler's long double is that format (x86-64, i386), HardwareExtended wraps it as the fast
// path and Extended names it, unless ORBITVIEW_PORTABLE_EXTENDED is set; everywhere else
// Extended is SoftExtended.
//
// Only the operations the orbit code needs: from float and int, decimal constants (the nearest
// extended value), + - * /, negation, comparisons, to float (rounded to nearest, subnormals and
// overflow included), and Sin and Cos, which give the extended value nearest to the true result.
#pragma once

#include <cfloat>
#include <compare>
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

private:
    // Exact for the normal values that decimal constants give.
    static constexpr long double FromSoft(SoftExtended x) {
        const extended_detail::Unpacked u = extended_detail::Unpack(x);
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

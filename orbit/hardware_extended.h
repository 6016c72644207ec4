// HardwareExtended, the fast path of the extended type where the compiler's long double is the
// x87 extended format (x86-64, i386): every operation is one x87 instruction, and the results
// are the bits that SoftExtended gives. Elsewhere this header declares nothing and leaves
// ORBITVIEW_HAS_HARDWARE_EXTENDED undefined.
#pragma once

#include <cfloat>
#include <compare>

#include "orbit/soft_extended.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))
#define ORBITVIEW_HAS_HARDWARE_EXTENDED 1

// Sin and Cos go the same way as SoftExtended's (the C library's sinl and cosl miss the nearest
// value in about one case in a hundred).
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

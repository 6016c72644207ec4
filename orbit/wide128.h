// The unsigned 128-bit integer of the extended arithmetic and of the readout digits: the
// compiler's unsigned __int128 where the target has it, else Wide128, the same operations on two
// 64-bit halves (i386, armhf), so that the arithmetic above it is written once for both.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace extended_detail {

// Unsigned 128-bit integers in two 64-bit halves, modulo 2^128, with the operations of
// unsigned __int128 that the arithmetic uses; for targets without that type (i386, armhf).
class Wide128 {
public:
    constexpr Wide128() = default;
    constexpr Wide128(std::uint64_t low) : lo_(low) {}
    static constexpr Wide128 FromHalves(std::uint64_t high, std::uint64_t low) {
        Wide128 x;
        x.hi_ = high;
        x.lo_ = low;
        return x;
    }
    constexpr std::uint64_t High() const { return hi_; }
    constexpr std::uint64_t Low() const { return lo_; }
    constexpr explicit operator std::uint64_t() const { return lo_; }

    // The full 128-bit product of two 64-bit numbers, from four 32-bit products.
    static constexpr Wide128 Product(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
        const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        return FromHalves(p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32),
                          (mid << 32) | (p00 & 0xffffffffu));
    }

    friend constexpr Wide128 operator+(Wide128 a, Wide128 b) {
        const std::uint64_t lo = a.lo_ + b.lo_;
        return FromHalves(a.hi_ + b.hi_ + (lo < a.lo_ ? 1 : 0), lo);
    }
    friend constexpr Wide128 operator-(Wide128 a, Wide128 b) {
        return FromHalves(a.hi_ - b.hi_ - (a.lo_ < b.lo_ ? 1 : 0), a.lo_ - b.lo_);
    }
    friend constexpr Wide128 operator*(Wide128 a, Wide128 b) {
        const Wide128 p = Product(a.lo_, b.lo_);
        return FromHalves(p.hi_ + a.hi_ * b.lo_ + a.lo_ * b.hi_, p.lo_);
    }
    friend constexpr Wide128 operator/(Wide128 a, Wide128 b) {
        Wide128 q, r;
        DivMod(a, b, q, r);
        return q;
    }
    friend constexpr Wide128 operator%(Wide128 a, Wide128 b) {
        Wide128 q, r;
        DivMod(a, b, q, r);
        return r;
    }
    friend constexpr Wide128 operator<<(Wide128 a, int n) {
        if (n == 0) return a;
        if (n >= 128) return {};
        if (n >= 64) return FromHalves(a.lo_ << (n - 64), 0);
        return FromHalves((a.hi_ << n) | (a.lo_ >> (64 - n)), a.lo_ << n);
    }
    friend constexpr Wide128 operator>>(Wide128 a, int n) {
        if (n == 0) return a;
        if (n >= 128) return {};
        if (n >= 64) return Wide128(a.hi_ >> (n - 64));
        return FromHalves(a.hi_ >> n, (a.lo_ >> n) | (a.hi_ << (64 - n)));
    }
    friend constexpr Wide128 operator&(Wide128 a, Wide128 b) {
        return FromHalves(a.hi_ & b.hi_, a.lo_ & b.lo_);
    }
    friend constexpr Wide128 operator|(Wide128 a, Wide128 b) {
        return FromHalves(a.hi_ | b.hi_, a.lo_ | b.lo_);
    }
    friend constexpr Wide128 operator~(Wide128 a) { return FromHalves(~a.hi_, ~a.lo_); }
    friend constexpr bool operator==(Wide128 a, Wide128 b) = default;
    friend constexpr std::strong_ordering operator<=>(Wide128 a, Wide128 b) {
        if (a.hi_ != b.hi_) return a.hi_ <=> b.hi_;
        return a.lo_ <=> b.lo_;
    }
    constexpr Wide128& operator+=(Wide128 b) { return *this = *this + b; }
    constexpr Wide128& operator-=(Wide128 b) { return *this = *this - b; }
    constexpr Wide128& operator*=(Wide128 b) { return *this = *this * b; }
    constexpr Wide128& operator|=(Wide128 b) { return *this = *this | b; }
    constexpr Wide128& operator&=(Wide128 b) { return *this = *this & b; }
    constexpr Wide128& operator<<=(int n) { return *this = *this << n; }
    constexpr Wide128& operator>>=(int n) { return *this = *this >> n; }

private:
    // Long division one bit at a time; one 64-bit division where both fit in 64 bits.
    static constexpr void DivMod(Wide128 n, Wide128 d, Wide128& q, Wide128& r) {
        q = r = Wide128();
        if (n.hi_ == 0 && d.hi_ == 0) {
            q = Wide128(n.lo_ / d.lo_);
            r = Wide128(n.lo_ % d.lo_);
            return;
        }
        for (int i = 127; i >= 0; --i) {
            const bool carry = (r.hi_ >> 63) != 0;
            r = (r << 1) | ((n >> i) & Wide128(1));
            if (carry || r >= d) {
                r -= d;
                q |= Wide128(1) << i;
            }
        }
    }

    std::uint64_t hi_ = 0;
    std::uint64_t lo_ = 0;
};

#if defined(__SIZEOF_INT128__)
__extension__ using u128 = unsigned __int128;
#else
using u128 = Wide128;
#endif

// The number of bits of x up to its highest one; 0 for 0.
constexpr int BitLength(u128 x) {
    const auto hi = static_cast<std::uint64_t>(x >> 64);
    if (hi != 0) return 128 - std::countl_zero(hi);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// The full product of two 64-bit numbers.
constexpr u128 Product(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    return u128{a} * b;
#else
    return Wide128::Product(a, b);
#endif
}

}  // namespace extended_detail

// The 256-bit fixed point of orbit/fixed256.h.
#include "orbit/fixed256.h"

#include <bit>

namespace {

using extended_detail::Fixed;
using extended_detail::u128;

// Wide arithmetic wraps when a limb goes below zero, leaving the high half of d nonzero, and that
// is the borrow for the next limb.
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

// Long division from the top limb down. Since rem stays below d, each quotient digit fits in 64
// bits; the final remainder is dropped, so the result is truncated.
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

}  // namespace

namespace extended_detail {

// A carry out of the top limb is lost, so sums are modulo 2^256.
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

Fixed Multiply(const Fixed& a, const Fixed& b) {
    std::array<std::uint64_t, 8> p{};
    for (int i = 0; i < 4; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 4; ++j) {
            // Cannot overflow: (2^64-1)^2 + 2(2^64-1) is exactly 2^128-1.
            const u128 t = Product(a[i], b[j]) + p[i + j] + carry;
            p[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        p[i + 4] = static_cast<std::uint64_t>(carry);
    }
    return {p[4], p[5], p[6], p[7]};
}

bool IsZero(const Fixed& a) { return (a[0] | a[1] | a[2] | a[3]) == 0; }

Fixed ToFixed(std::uint64_t m, int e) {
    Fixed r{};
    const int shift = 256 + e;  // bit position of m's lowest bit, 160..172
    // With e = -96, shift is 160: the low half of m fills the upper half of limb 2, and its high
    // half goes to limb 3.
    r[shift / 64] = m << (shift % 64);
    if (shift % 64 != 0) r[shift / 64 + 1] = m >> (64 - shift % 64);
    return r;
}

// v must be nonzero: zero would give low = -128 and a shift by the full width of m.
TrigOutcome RoundFixed(bool negative, const Fixed& v) {
    int top = 3;
    while (top > 0 && v[top] == 0) --top;
    const int lz = std::countl_zero(v[top]);
    // The 128 bits from the leading one down, as m * 2^e (fewer, shifted up, below 2^-128).
    const int lead = 64 * top + 63 - lz;  // bit index of the leading one
    int low = lead - 127;                 // bit index of the lowest kept bit
    u128 m = 0;
    if (low < 0) {
        // Here lead is at most 126, so limbs 2 and 3 are zero.
        m = ((u128{v[1]} << 64) | v[0]) << -low;
    } else {
        for (int b = 0; b < 128; b += 64) {
            const int bit = low + b;
            const int limb = bit / 64, offset = bit % 64;
            std::uint64_t word = v[limb] >> offset;
            // For lead = 200, low is 73, so the first word takes limb 1 from bit 9 up and the low
            // 9 bits of limb 2. Offset 0 needs no second limb, and a shift by 64 would be
            // undefined.
            if (offset != 0 && limb + 1 < 4) word |= v[limb + 1] << (64 - offset);
            m |= u128{word} << b;
        }
    }
    const std::uint64_t dropped =
        static_cast<std::uint64_t>(m >> 15) & ((std::uint64_t{1} << 49) - 1);
    const std::uint64_t half = std::uint64_t{1} << 48;
    // Zero means a near tie, where a tiny error in v could flip the rounding.
    const std::uint64_t distance = dropped > half ? dropped - half : half - dropped;
    return {RoundPack(negative, low - 256, m, true), distance};
}

Fixed SinSeries(const Fixed& x) {
    const Fixed x2 = Multiply(x, x);
    Fixed sum = x, term = x;
    // Terms shrink until truncation makes them zero, which ends the loop. k = 2 divides by 6 and
    // subtracts, k = 4 divides by 20 and adds.
    for (std::uint64_t k = 2; !IsZero(term); k += 2) {
        term = DivideSmall(Multiply(term, x2), k * (k + 1));
        sum = (k / 2) % 2 == 1 ? Subtract(sum, term) : Add(sum, term);
    }
    return sum;
}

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
    // If below were zero, this would wrap to 0 instead of 1, hence the lower bound on x.
    return Add(one_minus, Fixed{1, 0, 0, 0});
}

}  // namespace extended_detail

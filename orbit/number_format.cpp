// Coordinate readout text.
//
// The digits come from exact integer arithmetic on the float's mantissa and binary exponent,
// never from printf or a stream, so the C locale cannot change them and nothing is allocated
// apart from the returned string (a coordinate's text always fits the small-string buffer).
//
// A finite nonzero float is a = m * 2^k with 1 <= m < 2^24 and -149 <= k <= 104. The value is
// rounded half away from zero to an integer count q of rounding units:
//   a < 1          unit 0.01            q = round(a * 100), 0..100
//   1 <= a < 100   unit 10^(E-2)        q = round(a * 10^(2-E)), 10..100
//   a >= 100       unit 10^(E-2)        q = round(a / 10^(E-2)), 10..100
// where E is the number of digits of a's whole part. q == 100 is the carry into the next
// decade; the form (fixed or exponent) follows the rounded value.

#include "orbit/number_format.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "orbit/wide128.h"

namespace {

// unsigned __int128, or two 64-bit halves where the target has none.
using extended_detail::u128;

// Longest text: "-1.2E38" (7) for one coordinate, three of them and two ", " for a point.
constexpr int CoordinateCapacity = 8;
constexpr int PositionCapacity = 3 * CoordinateCapacity + 4;

constexpr u128 Pow10U128(int n) {
    u128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// 10^0 .. 10^38; 10^38 < 2^128 < 10^39.
struct Pow10Table {
    u128 v[39];
    constexpr Pow10Table() : v() {
        for (int i = 0; i < 39; ++i) v[i] = Pow10U128(i);
    }
};
constexpr Pow10Table Pow10{};

using extended_detail::BitLength;

// Number of decimal digits of x >= 1 (1..39). The bit length times log10(2), from the
// 1233/4096 approximation, is floor(log10(x)) or one more; one comparison settles which.
int DecimalDigits(u128 x) {
    const int t = (BitLength(x) * 1233) >> 12;
    return t + 1 - (x < Pow10.v[t] ? 1 : 0);
}

// Rounds n / d to the nearest integer, a half going up.
template <typename U>
U DivideRoundHalfUp(U n, U d) {
    const U q = n / d;
    const U rem = n % d;
    return q + (rem >= d - rem ? 1 : 0);
}

// Writes the text of a finite or non-finite float to out; returns its length (3..7).
// out holds characters and that length, no terminating zero:
// NOLINTBEGIN(bugprone-not-null-terminated-result)
int WriteCoordinate(char* out, float value, char sep) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xffu;
    const std::uint32_t fraction = bits & 0x7fffffu;

    char* p = out;
    if (biased == 0xffu) {
        if (fraction != 0) {
            std::memcpy(p, "NAN", 3);
            return 3;
        }
        if (negative) *p++ = '-';
        std::memcpy(p, "INF", 3);
        return static_cast<int>(p - out) + 3;
    }

    const std::uint64_t m = biased == 0 ? fraction : (fraction | 0x800000u);
    const int k = biased == 0 ? -149 : static_cast<int>(biased) - 150;

    // q units of 10^unitExp; digits is the digit count of a's whole part (0 when a < 1).
    std::uint64_t q = 0;
    int digits = 0;
    if (m != 0) {
        if (k >= 0) {
            // A whole number of at least 2^23, so of 7 to 39 digits.
            const u128 whole = static_cast<u128>(m) << k;
            digits = DecimalDigits(whole);
            q = static_cast<std::uint64_t>(DivideRoundHalfUp<u128>(whole, Pow10.v[digits - 2]));
        } else {
            const int j = -k;  // a = m / 2^j, 1 <= j <= 149
            const std::uint64_t whole = j < 64 ? m >> j : 0;
            if (whole == 0) {
                // a < 1: units of 0.01. m * 100 < 2^31, so from j = 32 on the result is 0.
                q = j < 32 ? DivideRoundHalfUp<std::uint64_t>(m * 100, std::uint64_t{1} << j) : 0;
            } else {
                // j <= 23 here and whole < 2^24, so at most 8 digits.
                digits = DecimalDigits(whole);
                const std::uint64_t den = std::uint64_t{1} << j;
                if (digits <= 2) {
                    q = DivideRoundHalfUp<std::uint64_t>(m * (digits == 1 ? 10 : 1), den);
                } else {
                    const auto unit = static_cast<std::uint64_t>(Pow10.v[digits - 2]);
                    q = DivideRoundHalfUp<std::uint64_t>(m, den * unit);
                }
            }
        }
    }

    if (q == 0) {
        std::memcpy(p, "0.00", 4);
        p[1] = sep;
        return 4;
    }
    if (negative) *p++ = '-';

    // The rounded value in hundredths when it is below 100; otherwise its exponent form.
    const int unitExp = digits == 0 ? -2 : digits - 2;
    if (unitExp <= 0) {
        const std::uint64_t cents = q * (unitExp == 0 ? 100 : unitExp == -1 ? 10 : 1);
        if (cents < 10000) {
            const auto whole = static_cast<unsigned>(cents / 100);
            const auto hundredths = static_cast<unsigned>(cents % 100);
            if (whole >= 10) *p++ = static_cast<char>('0' + whole / 10);
            *p++ = static_cast<char>('0' + whole % 10);
            *p++ = sep;
            *p++ = static_cast<char>('0' + hundredths / 10);
            *p++ = static_cast<char>('0' + hundredths % 10);
            return static_cast<int>(p - out);
        }
    }

    // r = q * 10^unitExp >= 100 with 10 <= q <= 100.
    const int exponent = q == 100 ? unitExp + 2 : unitExp + 1;
    const unsigned lead = q == 100 ? 1u : static_cast<unsigned>(q / 10);
    const unsigned second = q == 100 ? 0u : static_cast<unsigned>(q % 10);
    *p++ = static_cast<char>('0' + lead);
    if (second != 0) {
        *p++ = sep;
        *p++ = static_cast<char>('0' + second);
    }
    *p++ = 'E';
    *p++ = static_cast<char>('0' + exponent / 10);
    *p++ = static_cast<char>('0' + exponent % 10);
    return static_cast<int>(p - out);
}
// NOLINTEND(bugprone-not-null-terminated-result)

}  // namespace

std::string FormatCoordinate(float value, char decimalSeparator) {
    char buffer[CoordinateCapacity];
    const int length = WriteCoordinate(buffer, value, decimalSeparator);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string PositionText(float x, float y, float z, char decimalSeparator) {
    char buffer[PositionCapacity];
    char* p = buffer;
    p += WriteCoordinate(p, x, decimalSeparator);
    *p++ = ',';
    *p++ = ' ';
    p += WriteCoordinate(p, y, decimalSeparator);
    *p++ = ',';
    *p++ = ' ';
    p += WriteCoordinate(p, z, decimalSeparator);
    return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

char DecimalSeparatorFor(std::string_view decimalSymbol) {
    if (decimalSymbol.size() != 1) return '.';
    const auto c = static_cast<unsigned char>(decimalSymbol[0]);
    return c < 0x80 ? decimalSymbol[0] : '.';
}

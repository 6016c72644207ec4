// The portable extended type against the x87 unit, bit for bit: ten million operands for each
// operation (random bit patterns, the edges, and operands built so that the exact result lies
// on or next to a rounding boundary), and a million orbits turned into points.
//
// ORBITVIEW_ARITH_DIVISOR=n runs one n-th of the random operands (the sanitizer pass sets it).
// Every difference is printed with its operands, up to a few per operation, and counted.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "orbit/extended.h"
#include "orbit/orbit_point.h"

namespace {

using X = SoftExtended;
using u128 = extended_detail::u128;

long double ToHardware(X x) {
    long double v = 0;
    const std::uint64_t s = x.Significand();
    const std::uint16_t e = x.SignExponent();
    std::memcpy(&v, &s, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &e, 2);
    return v;
}

X FromHardware(long double v) {
    std::uint64_t s;
    std::uint16_t e;
    std::memcpy(&s, &v, 8);
    std::memcpy(&e, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
    return X::FromBits(e, s);
}

bool Same(X a, X b) {
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

std::string Show(X x) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx (%.21Lg)", x.SignExponent(),
                  static_cast<unsigned long long>(x.Significand()), ToHardware(x));
    return text;
}

long Samples(long full) {
    const char* divisor = std::getenv("ORBITVIEW_ARITH_DIVISOR");
    const long d = divisor != nullptr ? std::atol(divisor) : 1;
    return d > 1 ? full / d : full;
}

// Differences of one operation: counted, the first few printed.
struct Differences {
    std::string operation;
    long count = 0;
    long compared = 0;
    void Add(const std::string& what) {
        if (++count <= 8) ADD_FAILURE() << operation << ": " << what;
    }
    ~Differences() {
        std::printf("[ compared ] %s: %ld operands, %ld differences\n", operation.c_str(), compared,
                    count);
        EXPECT_EQ(count, 0) << operation;
    }
};

X Canonical(std::uint16_t signExponent, std::uint64_t significand) {
    // The integer bit follows the exponent: no unnormals or pseudo-denormals.
    const bool normal = (signExponent & 0x7fff) != 0;
    significand =
        normal ? significand | (std::uint64_t{1} << 63) : significand & ~(std::uint64_t{1} << 63);
    return X::FromBits(signExponent, significand);
}

// Values that every operation meets: zeros, subnormals, the smallest normal, the ends of the
// extended and of the float range, powers of two, infinities and NaNs of both kinds.
std::vector<X> EdgeValues() {
    std::vector<X> v;
    const std::uint64_t top = std::uint64_t{1} << 63;
    for (std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
        const auto b = [&](int biased, std::uint64_t s) {
            v.push_back(X::FromBits(static_cast<std::uint16_t>(sign | biased), s));
        };
        b(0, 0);
        b(0, 1);
        b(0, 3);
        b(0, top - 1);
        b(0, top >> 1);
        b(1, top);
        b(1, top | 1);
        b(0x7ffe, ~std::uint64_t{0});
        b(0x7ffe, top);
        b(0x3fff, top);
        b(0x3fff, ~std::uint64_t{0});
        b(0x3ffe, ~std::uint64_t{0});
        b(0x7fff, top);                        // infinity
        b(0x7fff, top | (top >> 1));           // default-like quiet NaN
        b(0x7fff, top | (top >> 1) | 0x1234);  // quiet NaN with payload
        b(0x7fff, top | 1);                    // signalling NaN
        b(0x7fff, top | 0x123456789);          // signalling NaN with payload
        for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                        std::numeric_limits<float>::denorm_min(), 0x1p-148f, 1.0f, 20.0f, 0.1f})
            v.push_back(sign ? -X(f) : X(f));
        b(16383 + 128, top);                // 2^128, just past the float range
        b(16383 + 127, ~std::uint64_t{0});  // rounds to 2^128 as a float
        b(16383 - 150, top);                // half the smallest float subnormal
        b(16383 - 150, top | 1);
        b(16383 - 127, ~std::uint64_t{0});
    }
    return v;
}

// Random operands: whole bit patterns, or exponents near each other or near the float range.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : random_(seed), edges_(EdgeValues()) {}

    X Pattern() { return Canonical(static_cast<std::uint16_t>(random_()), random_()); }
    X Near(X other, int spread) {
        const int biased = other.SignExponent() & 0x7fff;
        int e = biased + static_cast<int>(random_() % (2 * spread + 1)) - spread;
        if (e < 0) e = 0;
        if (e > 0x7ffe) e = 0x7ffe;
        const std::uint16_t sign = (random_() & 1) ? 0x8000 : 0;
        return Canonical(static_cast<std::uint16_t>(sign | e), Significand());
    }
    X FloatRange() {
        const int e = 16383 - 170 + static_cast<int>(random_() % 310);
        return Canonical(static_cast<std::uint16_t>(((random_() & 1) ? 0x8000 : 0) | e),
                         Significand());
    }
    X Edge() { return edges_[random_() % edges_.size()]; }
    // Mostly random bits, sometimes runs of ones or zeros, where carries and borrows go far.
    std::uint64_t Significand() {
        switch (random_() % 4) {
            case 0: return random_() | ~(~std::uint64_t{0} >> (random_() % 64));
            case 1: return random_() & (~std::uint64_t{0} << (random_() % 64));
            default: return random_();
        }
    }
    std::uint64_t Bits() { return random_(); }
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    std::mt19937_64& Engine() { return random_; }

    // A pair for a binary operation: a mix of whole patterns, near exponents and edges.
    std::pair<X, X> Pair(int spread) {
        const int kind = Below(10);
        if (kind < 3) return {Pattern(), Pattern()};
        if (kind < 8) {
            const X a = FloatRange();
            return {a, Near(a, spread)};
        }
        if (kind < 9) return {Edge(), Pattern()};
        return {Edge(), Edge()};
    }

private:
    std::mt19937_64 random_;
    std::vector<X> edges_;
};

std::uint64_t Inverse(std::uint64_t odd) {  // modulo 2^64, by Newton's iteration
    std::uint64_t x = odd;
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}

X Make(bool negative, int biased, std::uint64_t significand) {
    return Canonical(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased), significand);
}

// b placed d bits below a's last bit with a pattern that puts a + b or a - b on the middle
// between two extended values, or one place of a 128-bit format beside it.
std::pair<X, X> SumAtBoundary(Operands& r) {
    const int biased = 16383 - 100 + r.Below(200);
    const std::uint64_t ma = r.Significand() | (std::uint64_t{1} << 63);
    const int d = 1 + r.Below(70);  // b's leading bit at a's bit -d
    std::uint64_t mb;
    const int variant = r.Below(4);
    if (d <= 63) {
        // The low d bits of b are what falls below a's last bit: 100..0, 100..01 or 011..1.
        const std::uint64_t half = std::uint64_t{1} << (d - 1);
        const std::uint64_t low = variant == 0   ? half
                                  : variant == 1 ? half + 1
                                  : variant == 2 ? half - 1
                                                 : 0;
        mb = ((r.Bits() | (std::uint64_t{1} << 63)) & (~std::uint64_t{0} << d)) |
             (low & ((half << 1) - 1));
    } else {
        mb = variant == 0 ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) | r.Bits() % 4;
    }
    const X a = Make(r.Below(2) != 0, biased, ma);
    const X b = Make(r.Below(2) != 0, biased - d, mb);
    return {a, b};
}

// Products whose discarded low half is 100..0 or one beside it.
std::pair<X, X> ProductAtBoundary(Operands& r) {
    for (;;) {
        const std::uint64_t mb = r.Bits() | (std::uint64_t{1} << 63) | 1;
        const std::int64_t delta = static_cast<std::int64_t>(r.Below(5)) - 2;
        const int width =
            r.Below(2) != 0 ? 64 : 63;  // where the cut falls: 128- or 127-bit product
        const std::uint64_t target = (std::uint64_t{1} << (width - 1)) +
                                     static_cast<std::uint64_t>(delta) +
                                     (width == 63 ? (r.Bits() & (std::uint64_t{1} << 63)) : 0);
        const std::uint64_t ma = target * Inverse(mb);
        if ((ma >> 63) == 0) continue;
        // Exponents anywhere from the subnormal range to the top, mostly normal results.
        int ea = 16383 + r.Below(200) - 100, eb = 16383 + r.Below(200) - 100;
        if (r.Below(8) == 0) ea = 1 + r.Below(200), eb = 16383 - 100 + r.Below(100);
        return {Make(r.Below(2) != 0, ea, ma), Make(r.Below(2) != 0, eb, mb)};
    }
}

// a / b within delta / 2^127 of the middle between two extended values: with
// M = 2^64 + m odd, m * mb = delta (mod 2^64) makes M * mb / 2^64 nearly whole.
std::pair<X, X> QuotientAtBoundary(Operands& r) {
    for (;;) {
        const std::uint64_t m = r.Bits() | 1;
        const std::int64_t delta = (r.Below(2) != 0 ? std::int64_t{1} : -1) * (1 + r.Below(3));
        const std::uint64_t mb = static_cast<std::uint64_t>(delta) * Inverse(m);
        if ((mb >> 63) == 0) continue;
        const u128 low = u128{m} * mb;  // M * mb = mb * 2^64 + m * mb
        const u128 high = u128{mb} + static_cast<std::uint64_t>(low >> 64);
        if ((high >> 64) != 0) continue;  // the quotient must stay below 2
        std::uint64_t ma = static_cast<std::uint64_t>(high);
        if (delta < 0) ++ma;  // ceiling: just above the middle
        if (ma == 0 || (ma >> 63) == 0) continue;
        int ea = 16383 + r.Below(200) - 100, eb = 16383 + r.Below(200) - 100;
        if (r.Below(8) == 0) eb = 16383 + 16000 + r.Below(300);  // quotients in the subnormals
        if (eb > 0x7ffe) eb = 0x7ffe;
        return {Make(r.Below(2) != 0, ea, ma), Make(r.Below(2) != 0, eb, mb)};
    }
}

// The built operands must be ones where rounding twice goes wrong: the same operation in the
// quadruple format (113 bits), rounded again to 64 bits, misses the x87 result on some of them.
template <class Soft, class Hard, class Wide>
void CompareBinary(const char* name, std::uint64_t seed, Soft soft, Hard hard, Wide wide,
                   std::pair<X, X> (*boundary)(Operands&), int spread) {
    Differences diff{name};
    Operands r(seed);
    const long n = Samples(10'000'000);
    const long built = std::min<long>(n / 5 + 1, 2'000'000);
    const std::vector<X> edges = EdgeValues();
    const auto check = [&](X a, X b) {
        const X s = soft(a, b);
        const X h = FromHardware(hard(ToHardware(a), ToHardware(b)));
        ++diff.compared;
        if (!Same(s, h))
            diff.Add(Show(a) + ", " + Show(b) + ": portable " + Show(s) + ", x87 " + Show(h));
    };
    for (const X a : edges)
        for (const X b : edges) check(a, b);
    long twiceRoundedMisses = 0;
    for (long i = 0; i < built; ++i) {
        const auto [a, b] = boundary(r);
        check(a, b);
        const long double twice = static_cast<long double>(
            wide(static_cast<__float128>(ToHardware(a)), static_cast<__float128>(ToHardware(b))));
        if (!Same(FromHardware(twice), FromHardware(hard(ToHardware(a), ToHardware(b)))))
            ++twiceRoundedMisses;
    }
    std::printf(
        "[ built    ] %s: %ld operands on or beside a rounding boundary; rounded twice "
        "through the quadruple format, %ld of them come out wrong\n",
        name, built, twiceRoundedMisses);
    EXPECT_GT(twiceRoundedMisses, built / 100) << name;
    for (long i = diff.compared; i < n; ++i) {
        const auto [a, b] = r.Pair(spread);
        check(a, b);
    }
}

TEST(ExtendedAgainstHardware, Add) {
    CompareBinary(
        "a + b", 1, [](X a, X b) { return a + b; },
        [](long double a, long double b) { return a + b; },
        [](__float128 a, __float128 b) { return a + b; }, SumAtBoundary, 70);
}

TEST(ExtendedAgainstHardware, Subtract) {
    CompareBinary(
        "a - b", 2, [](X a, X b) { return a - b; },
        [](long double a, long double b) { return a - b; },
        [](__float128 a, __float128 b) { return a - b; }, SumAtBoundary, 70);
}

TEST(ExtendedAgainstHardware, Multiply) {
    CompareBinary(
        "a * b", 3, [](X a, X b) { return a * b; },
        [](long double a, long double b) { return a * b; },
        [](__float128 a, __float128 b) { return a * b; }, ProductAtBoundary, 16383);
}

TEST(ExtendedAgainstHardware, Divide) {
    CompareBinary(
        "a / b", 4, [](X a, X b) { return a / b; },
        [](long double a, long double b) { return a / b; },
        [](__float128 a, __float128 b) { return a / b; }, QuotientAtBoundary, 16383);
}

TEST(ExtendedAgainstHardware, Compare) {
    Differences diff{"comparisons"};
    Operands r(5);
    const long n = Samples(10'000'000);
    const auto check = [&](X a, X b) {
        const long double ha = ToHardware(a), hb = ToHardware(b);
        const int soft =
            (a < b) | (a <= b) << 1 | (a == b) << 2 | (a != b) << 3 | (a > b) << 4 | (a >= b) << 5;
        const int hard = (ha < hb) | (ha <= hb) << 1 | (ha == hb) << 2 | (ha != hb) << 3 |
                         (ha > hb) << 4 | (ha >= hb) << 5;
        ++diff.compared;
        if (soft != hard) diff.Add(Show(a) + " vs " + Show(b));
    };
    const std::vector<X> edges = EdgeValues();
    for (const X a : edges)
        for (const X b : edges) check(a, b);
    while (diff.compared < n) {
        const auto [a, b] = r.Pair(1);
        check(a, b);
        // Neighbours: the same number, one unit of the last place apart, or the other sign.
        check(a, X::FromBits(a.SignExponent(), a.Significand() + 1));
        check(a, -a);
        check(a, a);
    }
}

TEST(ExtendedAgainstHardware, ToFloat) {
    Differences diff{"to float"};
    Operands r(6);
    const long n = Samples(10'000'000);
    const auto check = [&](X x) {
        const float s = static_cast<float>(x);
        const float h = static_cast<float>(ToHardware(x));
        ++diff.compared;
        if (std::bit_cast<std::uint32_t>(s) != std::bit_cast<std::uint32_t>(h)) {
            char text[64];
            std::snprintf(text, sizeof text, ": portable %08x, x87 %08x",
                          std::bit_cast<std::uint32_t>(s), std::bit_cast<std::uint32_t>(h));
            diff.Add(Show(x) + text);
        }
    };
    for (const X x : EdgeValues()) check(x);
    while (diff.compared < n) {
        const int kind = r.Below(10);
        if (kind < 2) {
            check(r.Pattern());
        } else if (kind < 5) {
            check(r.FloatRange());
        } else {
            // On or beside a float rounding boundary: normal (40 dropped bits) or subnormal
            // (more dropped bits the smaller the value).
            const int biased = kind < 8 ? 16383 - 126 + r.Below(254)  // float normals
                                        : 16383 - 127 - r.Below(26);  // float subnormals
            const int lead = biased - 16383;
            const int dropped = lead >= -126 ? 40 : std::min(64, 40 + (-126 - lead));
            std::uint64_t m = r.Bits() | (std::uint64_t{1} << 63);
            const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
            const std::uint64_t mask =
                dropped == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << dropped) - 1;
            const int variant = r.Below(3);
            m = (m & ~mask) | ((variant == 0 ? half : variant == 1 ? half + 1 : half - 1) & mask);
            if (r.Below(16) == 0) m |= ~mask;  // a carry that runs through to the exponent
            check(Make(r.Below(2) != 0, biased, m));
        }
    }
}

TEST(ExtendedAgainstHardware, FromFloatAndInt) {
    Differences diff{"from float and int"};
    std::mt19937_64 r(7);
    const long n = Samples(10'000'000);
    const auto checkFloat = [&](std::uint32_t bits) {
        const float f = std::bit_cast<float>(bits);
        volatile float through = f;  // loaded by the x87 unit, never folded
        ++diff.compared;
        if (!Same(X(f), FromHardware(static_cast<long double>(through)))) {
            char text[32];
            std::snprintf(text, sizeof text, "float %08x", bits);
            diff.Add(text);
        }
    };
    const auto checkInt = [&](int i) {
        volatile int through = i;
        ++diff.compared;
        if (!Same(X(i), FromHardware(static_cast<long double>(through))))
            diff.Add("int " + std::to_string(i));
    };
    for (std::uint32_t bits :
         {0u, 0x80000000u, 1u, 0x807fffffu, 0x00800000u, 0x7f7fffffu, 0x7f800000u, 0xff800000u,
          0x7f800001u, 0x7fc00000u, 0xffffffffu, 0x7fbfffffu})
        checkFloat(bits);
    for (int i :
         {0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 30})
        checkInt(i);
    while (diff.compared < 2 * n) {
        checkFloat(static_cast<std::uint32_t>(r()));
        checkInt(static_cast<int>(r()));
    }
}

// Sine and cosine: the portable values are the nearest ones, so they agree with the C
// library's sinl and cosl wherever those round right. The differences are counted; each must be
// one unit of the last place, with the portable value the nearer to the quadruple result.
void CompareTrig(const char* name, bool sine) {
    Differences diff{name};
    long libraryMisses = 0, nearMiddle = 0;
    std::mt19937_64 r(sine ? 8 : 9);
    std::uniform_real_distribution<float> wide(-1e5f, 1e5f), narrow(-7.0f, 7.0f);
    const long n = Samples(1'000'000);
    for (long i = 0; i < n; ++i) {
        float angle;
        switch (i % 4) {
            case 0: angle = wide(r); break;
            case 1: angle = narrow(r); break;
            case 2:
                angle = 0.1f * static_cast<float>(static_cast<int>(r() % 2'000'001) - 1'000'000);
                break;
            default:
                do angle = std::bit_cast<float>(static_cast<std::uint32_t>(r()));
                while (!std::isfinite(angle));
        }
        const X x = angle;
        const auto outcome =
            sine ? extended_detail::SinWithMargin(x) : extended_detail::CosWithMargin(x);
        const X library = FromHardware(sine ? sinl(ToHardware(x)) : cosl(ToHardware(x)));
        ++diff.compared;
        if (outcome.distanceToMidpoint <= 4) {
            ++nearMiddle;
            std::printf("  near the middle of two values: angle %a, distance %llu\n",
                        static_cast<double>(angle),
                        static_cast<unsigned long long>(outcome.distanceToMidpoint));
        }
        if (Same(outcome.value, library)) continue;
        ++libraryMisses;
        const long double s = ToHardware(outcome.value), h = ToHardware(library);
        const bool adjacent = std::nextafter(s, h) == h;
        const auto quad =
            sine ? extended_detail::SinThroughQuad(x) : extended_detail::CosThroughQuad(x);
        if (!adjacent || !Same(quad.value, outcome.value)) {
            char text[64];
            std::snprintf(text, sizeof text, "angle %a: ", static_cast<double>(angle));
            diff.Add(text + Show(outcome.value) + " against the library's " + Show(library));
        } else if (libraryMisses <= 3) {
            std::printf("  the library misses by one unit: angle %a, nearest %s, library %s\n",
                        static_cast<double>(angle), Show(outcome.value).c_str(),
                        Show(library).c_str());
        }
    }
    std::printf(
        "[ compared ] %s: %ld angles, the library's value not the nearest in %ld, "
        "%ld within 4 quadruple units of a middle\n",
        name, n, libraryMisses, nearMiddle);
    EXPECT_EQ(nearMiddle, 0);
}

TEST(ExtendedAgainstHardware, Sin) { CompareTrig("sin", true); }
TEST(ExtendedAgainstHardware, Cos) { CompareTrig("cos", false); }

// The stored floats of orbit to point: the portable type's against the x87 unit's products of
// the same sines and cosines; and, counted, against the old long double code with sinl/cosl.
TEST(ExtendedAgainstHardware, OrbitToPoint) {
    Differences diff{"orbit to point"};
    long againstLibrary = 0;
    std::mt19937_64 r(10);
    const float bound = 1.5707950592041015625f;
    std::uniform_real_distribution<float> elevation(-bound, bound), wide(-1e5f, 1e5f),
        turn(-20.0f, 20.0f), radius(2.4f, 200.0f);
    const long n = Samples(1'000'000);
    for (long i = 0; i < n; ++i) {
        const float e = i % 16 == 0 ? (i % 32 == 0 ? bound : -bound) : elevation(r);
        const float a = i % 3 == 0 ? wide(r) : turn(r);
        const float rad = i % 5 == 0 ? 20.0f : radius(r);
        float soft[3];
        OrbitToPointIn<SoftExtended>(e, a, rad, soft);

        const long double se = ToHardware(Sin(X(e))), ce = ToHardware(Cos(X(e)));
        const long double sa = ToHardware(Sin(X(a))), ca = ToHardware(Cos(X(a)));
        const long double R = rad;
        const float hard[3] = {static_cast<float>(ce * (sa * R)), static_cast<float>(se * R),
                               static_cast<float>(ce * (ca * R))};
        const long double le = e, la = a;
        const float library[3] = {static_cast<float>(cosl(le) * (sinl(la) * R)),
                                  static_cast<float>(sinl(le) * R),
                                  static_cast<float>(cosl(le) * (cosl(la) * R))};
        ++diff.compared;
        // Bit for bit, signed zeros and NaNs too:
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
        if (std::memcmp(soft, hard, sizeof soft) != 0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "(%a, %a, %a): portable (%a, %a, %a), x87 (%a, %a, %a)",
                          static_cast<double>(e), static_cast<double>(a), static_cast<double>(rad),
                          static_cast<double>(soft[0]), static_cast<double>(soft[1]),
                          static_cast<double>(soft[2]), static_cast<double>(hard[0]),
                          static_cast<double>(hard[1]), static_cast<double>(hard[2]));
            diff.Add(text);
        }
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit, as above
        if (std::memcmp(soft, library, sizeof soft) != 0 && ++againstLibrary <= 10)
            std::printf("  differs from sinl/cosl: (%a, %a, %a)\n", static_cast<double>(e),
                        static_cast<double>(a), static_cast<double>(rad));
    }
    std::printf("[ compared ] orbit to point: against sinl/cosl, %ld of %ld triples differ\n",
                againstLibrary, n);
}

TEST(ExtendedAgainstHardware, DecimalConstantsAreTheCompilersLongDoubleLiterals) {
    EXPECT_TRUE(Same(X::Decimal("0.1"), FromHardware(0.1L)));
    EXPECT_TRUE(Same(X::Decimal("0.2"), FromHardware(0.2L)));
    EXPECT_TRUE(Same(X::Decimal("0.35"), FromHardware(0.35L)));
    EXPECT_TRUE(Same(X::Decimal("0.6"), FromHardware(0.6L)));
    EXPECT_TRUE(Same(X::Decimal("1.570795"), FromHardware(1.570795L)));
    EXPECT_EQ(HardwareExtended::Decimal("1.570795").Value(), 1.570795L);
    EXPECT_EQ(HardwareExtended::Decimal("0.35").Value(), 0.35L);
}

}  // namespace

// The portable extended type on its own: cases whose bits are known, on every platform.
#include "orbit/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using X = SoftExtended;

X Bits(std::uint16_t signExponent, std::uint64_t significand) {
    return X::FromBits(signExponent, significand);
}

// 2^k for -16445 <= k <= 16383.
X Pow2(int k) {
    if (k >= -16382) return Bits(static_cast<std::uint16_t>(k + 16383), std::uint64_t{1} << 63);
    return Bits(0, std::uint64_t{1} << (k + 16445));
}

// (1 + f / 2^63) * 2^k for a 63-bit fraction f.
X Normal(int k, std::uint64_t f) {
    return Bits(static_cast<std::uint16_t>(k + 16383), (std::uint64_t{1} << 63) | f);
}

std::string Show(X x) {
    char text[40];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(),
                  static_cast<unsigned long long>(x.Significand()));
    return text;
}

#define EXPECT_BITS(actual, expected) EXPECT_EQ(Show(actual), Show(expected))

const X One = Pow2(0);
const X Inf = Bits(0x7fff, std::uint64_t{1} << 63);
const X DefaultNaN = Bits(0xffff, 0xc000000000000000u);
const X MinSubnormal = Bits(0, 1);
const X MaxFinite = Bits(0x7ffe, ~std::uint64_t{0});

// The 128-bit integers of the targets without __int128, on their own: products of the largest
// halves, carries and borrows across the halves, shifts by 0, 63, 64 and 127, and divisions
// with quotients and divisors on either side of 2^64; against __int128 where it exists.
TEST(Wide128, ArithmeticAcrossTheHalves) {
    using extended_detail::Wide128;
    const std::uint64_t all = ~std::uint64_t{0}, top = std::uint64_t{1} << 63;
    EXPECT_EQ(Wide128::Product(all, all), Wide128::FromHalves(all - 1, 1));
    EXPECT_EQ(Wide128::Product(top, 2), Wide128::FromHalves(1, 0));
    EXPECT_EQ(Wide128::Product(0xffffffffu, 0x100000001u), Wide128(0xffffffffffffffffu));
    EXPECT_EQ(Wide128(all) + Wide128(1), Wide128::FromHalves(1, 0));
    EXPECT_EQ(Wide128::FromHalves(1, 0) - Wide128(1), Wide128(all));
    EXPECT_EQ(Wide128(0) - Wide128(1), Wide128::FromHalves(all, all));
    EXPECT_EQ(Wide128(1) << 127, Wide128::FromHalves(top, 0));
    EXPECT_EQ(Wide128::FromHalves(top, 0) >> 127, Wide128(1));
    EXPECT_EQ(Wide128::FromHalves(3, 0) / Wide128(3), Wide128::FromHalves(1, 0));
    EXPECT_EQ(Wide128::FromHalves(all, all) % Wide128(10), Wide128(5));
    EXPECT_EQ(Wide128::FromHalves(all, all) / Wide128::FromHalves(1, 0), Wide128(all));
    EXPECT_TRUE(Wide128::FromHalves(1, 0) > Wide128(all));
#if defined(__SIZEOF_INT128__)
    __extension__ using Native = unsigned __int128;
    const auto same = [](Wide128 w, Native n) {
        return w.High() == static_cast<std::uint64_t>(n >> 64) &&
               w.Low() == static_cast<std::uint64_t>(n);
    };
    std::vector<Native> values;
    for (const std::uint64_t h : {std::uint64_t{0}, std::uint64_t{1}, top - 1, top, all})
        for (const std::uint64_t l : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3},
                                      std::uint64_t{0xffffffffu}, top, all - 1, all})
            values.push_back((Native{h} << 64) | l);
    std::mt19937_64 random(128);
    for (int i = 0; i < 200; ++i) values.push_back((Native{random()} << 64) | random());
    for (const Native a : values) {
        const Wide128 wa =
            Wide128::FromHalves(static_cast<std::uint64_t>(a >> 64), static_cast<std::uint64_t>(a));
        for (const int n : {0, 1, 31, 63, 64, 65, 127}) {
            EXPECT_TRUE(same(wa << n, a << n)) << n;
            EXPECT_TRUE(same(wa >> n, a >> n)) << n;
        }
        const auto low = static_cast<std::uint64_t>(a);
        for (const Native b : values) {
            const Wide128 wb = Wide128::FromHalves(static_cast<std::uint64_t>(b >> 64),
                                                   static_cast<std::uint64_t>(b));
            const auto bLow = static_cast<std::uint64_t>(b);
            ASSERT_TRUE(same(Wide128::Product(low, bLow), Native{low} * bLow));
            ASSERT_TRUE(same(wa * wb, a * b));
            ASSERT_TRUE(same(wa + wb, a + b));
            ASSERT_TRUE(same(wa - wb, a - b));
            ASSERT_EQ(wa < wb, a < b);
            ASSERT_EQ(wa == wb, a == b);
            if (b != 0) {
                ASSERT_TRUE(same(wa / wb, a / b));
                ASSERT_TRUE(same(wa % wb, a % b));
            }
        }
    }
#endif
}

TEST(ExtendedDecimal, ConstantsAreTheNearestExtendedValues) {
    struct Case {
        X value;
        std::uint16_t signExponent;
        std::uint64_t significand;
    };
    const Case cases[] = {
        {X::Decimal("0.1"), 0x3ffb, 0xcccccccccccccccd},
        {X::Decimal("0.2"), 0x3ffc, 0xcccccccccccccccd},
        {X::Decimal("0.35"), 0x3ffd, 0xb333333333333333},
        {X::Decimal("0.6"), 0x3ffe, 0x999999999999999a},
        {X::Decimal("1.570795"), 0x3fff, 0xc90fcf80dc33721d},
        {X::Decimal("0.5"), 0x3ffe, 0x8000000000000000},
        {X::Decimal("20"), 0x4003, 0xa000000000000000},
        {X::Decimal("0"), 0x0000, 0},
    };
    for (const Case& c : cases) EXPECT_BITS(c.value, Bits(c.signExponent, c.significand));
}

// Sums and differences whose exact value lies on, or just beside, the middle between two
// extended values: a wider format rounded twice gets some of them wrong.
TEST(ExtendedRounding, SumsAtTheMiddleGoToTheEvenNeighbour) {
    struct Case {
        X a, b, sum;
    };
    const X OddOne = Normal(0, 1);  // 1 + 2^-63
    const Case cases[] = {
        {One, Pow2(-64), One},                                    // tie, 1 is even
        {OddOne, Pow2(-64), Normal(0, 2)},                        // tie, rounds up to even
        {One, Pow2(-64) + Pow2(-120), OddOne},                    // just above the tie
        {One, Normal(-65, 0x7fffffffffffffff), One},              // just below the tie
        {One, -Pow2(-65), One},                                   // 1 - 2^-65: tie below 1
        {One, -Normal(-65, 1), Bits(0x3ffe, ~std::uint64_t{0})},  // just beyond it
        {One, MinSubnormal, One},                                 // far below: sticky only
        {One, -MinSubnormal, One},
        {Normal(0, 3), -Normal(0, 3), X{}},  // exact cancellation: +0
        {MaxFinite, Normal(16319, 0), Inf},  // half an ulp: to infinity
        {MaxFinite, Normal(16318, 0x7fffffffffffffff), MaxFinite},
    };
    for (const Case& c : cases) {
        EXPECT_BITS(c.a + c.b, c.sum) << Show(c.a) << " + " << Show(c.b);
        EXPECT_BITS(c.b + c.a, c.sum) << Show(c.b) << " + " << Show(c.a);
        EXPECT_BITS(c.a - (-c.b), c.sum) << Show(c.a) << " - " << Show(-c.b);
    }
}

TEST(ExtendedRounding, ProductsAndQuotients) {
    const X all = Bits(0x3fff, ~std::uint64_t{0});  // 2 - 2^-63
    // (2 - 2^-63)^2 = 4 - 2^-61 + 2^-126: just above the middle of 4 - 2^-61 and 4 - 2^-62.
    EXPECT_BITS(all * all, Bits(0x4000, 0xfffffffffffffffe));
    // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: a tie that goes to the even 1 + 2^-31.
    const X a = Normal(0, std::uint64_t{1} << 31);
    EXPECT_BITS(a * a, Normal(0, std::uint64_t{1} << 32));
    // (1 + 2^-32 + 2^-63)(1 + 2^-32) = ... + 2^-64 + 2^-95: just above the tie.
    EXPECT_BITS(Normal(0, (std::uint64_t{1} << 31) | 1) * a,
                Normal(0, (std::uint64_t{1} << 32) | 2));
    EXPECT_BITS(One / X(3), Bits(0x3ffd, 0xaaaaaaaaaaaaaaab));
    EXPECT_BITS(X(2) / X(3), Bits(0x3ffe, 0xaaaaaaaaaaaaaaab));
    EXPECT_BITS(X(-10) / X(10), -One);
    EXPECT_BITS(X(7) / X(10), X::Decimal("0.7"));
}

TEST(ExtendedRounding, SubnormalsUnderflowAndOverflow) {
    const X half = Pow2(-1);
    EXPECT_BITS(MinSubnormal * half, X{});  // tie with 0: even
    EXPECT_BITS(MinSubnormal * X::Decimal("0.75"), MinSubnormal);
    EXPECT_BITS(Bits(0, 3) * half, Bits(0, 2));  // 1.5 units: tie to even 2
    EXPECT_BITS(Bits(0, 5) * half, Bits(0, 2));  // 2.5 units: tie to even 2
    EXPECT_BITS(Pow2(-16382) * half, Bits(0, std::uint64_t{1} << 62));
    EXPECT_BITS(Bits(0, (std::uint64_t{1} << 63) - 1) + MinSubnormal, Pow2(-16382));
    EXPECT_BITS(-MinSubnormal * half, -X{});  // a zero keeps its sign
    EXPECT_BITS(Pow2(-16000) / Pow2(1000), X{});
    EXPECT_BITS(MaxFinite * X(2), Inf);
    EXPECT_BITS(-MaxFinite - MaxFinite, -Inf);
    EXPECT_BITS(Pow2(16000) * Pow2(383), Bits(0x7ffe, std::uint64_t{1} << 63));
    EXPECT_BITS(Pow2(16000) * Pow2(384), Inf);
}

TEST(ExtendedSpecials, ZerosInfinitiesAndNaN) {
    const X zero{}, negZero = -X{};
    EXPECT_BITS(negZero + negZero, negZero);
    EXPECT_BITS(negZero + zero, zero);
    EXPECT_BITS(zero - zero, zero);
    EXPECT_BITS(negZero - zero, negZero);
    EXPECT_BITS(negZero * X(5), negZero);
    EXPECT_BITS(One / -Inf, negZero);
    EXPECT_BITS(One / zero, Inf);
    EXPECT_BITS(X(-1) / zero, -Inf);
    EXPECT_BITS(One / negZero, -Inf);
    EXPECT_BITS(Inf - Inf, DefaultNaN);
    EXPECT_BITS(zero * Inf, DefaultNaN);
    EXPECT_BITS(zero / zero, DefaultNaN);
    EXPECT_BITS(Inf / Inf, DefaultNaN);
    EXPECT_BITS(Inf + Inf, Inf);
    EXPECT_BITS(Inf * X(-2), -Inf);
    // A NaN operand comes back quiet, payload and sign kept; the larger significand wins.
    const X snan = Bits(0x7fff, 0x8000000000000123u), qnan = Bits(0xffff, 0xc000000000000456u);
    EXPECT_BITS(snan + One, Bits(0x7fff, 0xc000000000000123u));
    EXPECT_BITS(One * snan, Bits(0x7fff, 0xc000000000000123u));
    EXPECT_BITS(snan - qnan, qnan);
    EXPECT_BITS(qnan / Bits(0x7fff, 0xc000000000000457u), Bits(0x7fff, 0xc000000000000457u));
    EXPECT_BITS(Bits(0x4000, 0x1234) + One, DefaultNaN);  // an unnormal is an invalid operand
}

TEST(ExtendedCompare, OrderZerosAndNaN) {
    const X values[] = {-Inf,
                        -MaxFinite,
                        X(-1),
                        -MinSubnormal,
                        X{},
                        MinSubnormal,
                        Bits(0, std::uint64_t{1} << 62),
                        Pow2(-16382),
                        One,
                        Normal(0, 1),
                        MaxFinite,
                        Inf};
    for (std::size_t i = 0; i < std::size(values); ++i)
        for (std::size_t j = 0; j < std::size(values); ++j) {
            EXPECT_EQ(values[i] < values[j], i < j) << i << " " << j;
            EXPECT_EQ(values[i] <= values[j], i <= j) << i << " " << j;
            EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
            EXPECT_EQ(values[i] > values[j], i > j) << i << " " << j;
        }
    EXPECT_TRUE(-X{} == X{});
    EXPECT_FALSE(-X{} < X{});
    for (const X v : values) {
        EXPECT_FALSE(DefaultNaN < v);
        EXPECT_FALSE(DefaultNaN >= v);
        EXPECT_FALSE(v <= DefaultNaN);
        EXPECT_FALSE(v == DefaultNaN);
        EXPECT_TRUE(v != DefaultNaN);
    }
}

TEST(ExtendedConversion, FromFloatAndIntAreExact) {
    EXPECT_BITS(X(1.0f), One);
    EXPECT_BITS(X(-0.0f), -X{});
    EXPECT_BITS(X(std::numeric_limits<float>::denorm_min()), Pow2(-149));
    EXPECT_BITS(X(std::numeric_limits<float>::max()), Bits(0x407e, 0xffffff0000000000u));
    EXPECT_BITS(X(-std::numeric_limits<float>::infinity()), -Inf);
    EXPECT_BITS(X(std::bit_cast<float>(0x7f800001u)),
                Bits(0x7fff, 0xc000010000000000u));  // quieted
    EXPECT_BITS(X(0), X{});
    EXPECT_BITS(X(-1), -One);
    EXPECT_BITS(X(std::numeric_limits<int>::min()), -Pow2(31));
    EXPECT_BITS(X(std::numeric_limits<int>::max()), Bits(0x401d, 0xfffffffe00000000u));
    EXPECT_BITS(X(0.1f), Bits(0x3ffb, 0xcccccd0000000000u));
}

TEST(ExtendedConversion, ToFloatRoundsOnceWithSubnormalsAndOverflow) {
    struct Case {
        X value;
        std::uint32_t floatBits;
    };
    const Case cases[] = {
        {One + Pow2(-24), 0x3f800000},                                                 // tie, even
        {One + Pow2(-24) + Pow2(-60), 0x3f800001},                                     // just above
        {Normal(0, (std::uint64_t{1} << 40) | (std::uint64_t{1} << 39)), 0x3f800002},  // tie, up
        {One - Pow2(-25), 0x3f800000},  // tie below 1: to 1
        {Pow2(-150), 0x00000000},       // tie with 0
        {Pow2(-150) + Pow2(-200), 0x00000001},
        {Pow2(-149) + Pow2(-150), 0x00000002},  // 1.5 units: even 2
        {Pow2(-126) - Pow2(-150), 0x00800000},  // rounds up to the normal
        {-Pow2(-160), 0x80000000},
        {Normal(127, (std::uint64_t{0x7fffff} << 40) | (std::uint64_t{1} << 39)), 0x7f800000},
        {Normal(127, (std::uint64_t{0x7fffff} << 40) | ((std::uint64_t{1} << 39) - 1)), 0x7f7fffff},
        {Pow2(200), 0x7f800000},
        {-MaxFinite, 0xff800000},
        {DefaultNaN, 0xffc00000},
        {Bits(0x7fff, 0xc000010000000000u), 0x7fc00001},
        {Bits(0x7fff, 0x8000010000000000u), 0x7fc00001},  // signalling: quieted
        {X::Decimal("0.1"), 0x3dcccccd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(c.value)), c.floatBits)
            << Show(c.value);
}

// Values from the quadruple format on x86-64, rounded once: the same bits come out wherever
// the type runs.
TEST(ExtendedTrig, SineAndCosineOfAnglesTheOrbitReaches) {
    struct Case {
        float angle;
        X sin, cos;
    };
    const Case cases[] = {
        {0.1f, Bits(0x3ffb, 0xcc75768f50115461), Bits(0x3ffe, 0xfeb897cc9d2cd882)},
        {10.0000019f, Bits(0xbffe, 0x8b45128945ed1538), Bits(0xbffe, 0xd6cd52dfc2b56af9)},
        {1e5f, Bits(0x3ffa, 0x926d54e293f4b1c7), Bits(0xbffe, 0xffd61c20d9ed39b1)},
        {-99999.99f, Bits(0xbffa, 0xb266de3a93a1864a), Bits(0xbffe, 0xffc1ced6e3ac500e)},
        {std::numeric_limits<float>::max(), Bits(0xbffe, 0x8599b32844aba907),
         Bits(0x3ffe, 0xda5f963cdefe6d53)},
        {1.5707950592041015625f, Bits(0x3ffe, 0xffffffffff1ddd6b),
         Bits(0x3feb, 0xaa22168c231a340a)},
        {0x1p-32f, Pow2(-32), One},  // cos: 1 - 2^-65 + a little, above the middle
        {0x3p-32f, Bits(0x3fe0, 0xbfffffffffffffff), Bits(0x3ffe, 0xfffffffffffffffc)},
        {1e-7f, Bits(0x3fe7, 0xd6bf94ffffff9b42), Bits(0x3ffe, 0xfffffffffffe97b6)},
        {-0.0f, -X{}, One},
    };
    for (const Case& c : cases) {
        EXPECT_BITS(Sin(X(c.angle)), c.sin) << c.angle;
        EXPECT_BITS(Cos(X(c.angle)), c.cos) << c.angle;
        EXPECT_BITS(Sin(X(-c.angle)), -c.sin) << c.angle;
        EXPECT_BITS(Cos(X(-c.angle)), c.cos) << c.angle;
    }
    EXPECT_TRUE(Sin(Inf).IsNaN());
    EXPECT_TRUE(Cos(-Inf).IsNaN());
    EXPECT_BITS(Sin(Bits(0x7fff, 0xc000000000000001u)), Bits(0x7fff, 0xc000000000000001u));
}

// Angles beyond what a float holds, with the bits of the quadruple route on x86-64: the
// largest exponents (every bit of the 2/pi table in use), and extended values next to
// multiples of pi/2, where the reduction cancels the most.
TEST(ExtendedTrig, SineAndCosineOfWideExtendedAngles) {
    struct Case {
        X angle, sin, cos;
    };
    const Case cases[] = {
        {MaxFinite, Bits(0x3ffe, 0xfdfd9d4b6d0e5f7c), Bits(0xbffc, 0x800bbd0061d4f543)},
        {Pow2(16383), Bits(0x3ffd, 0xc75a96426d98d104), Bits(0x3ffe, 0xebcc2fc82ae39ec0)},
        {Normal(16000, 0x5a5a5a5a5a5a5a5a), Bits(0xbffd, 0x82f4fabce7ab4e8a),
         Bits(0xbffe, 0xf77c0711566bd0e5)},
        {Normal(1000, 0x0123456789abcdef), Bits(0xbffe, 0xdf337eef402b2862),
         Bits(0x3ffd, 0xfabca352823e71f7)},
        // pi/2 rounded up to the format (a remainder near 2^-65), and 2^20 times that.
        {Bits(0x3fff, 0xc90fdaa22168c235), One, Bits(0xbfbd, 0xece675d1fc8f8cbb)},
        {Bits(0x4013, 0xc90fdaa22168c235), Bits(0x3fd1, 0xece675d1fc8f8cbb), One},
    };
    for (const Case& c : cases) {
        EXPECT_BITS(Sin(c.angle), c.sin) << Show(c.angle);
        EXPECT_BITS(Cos(c.angle), c.cos) << Show(c.angle);
        EXPECT_BITS(Sin(-c.angle), -c.sin) << Show(c.angle);
        EXPECT_BITS(Cos(-c.angle), c.cos) << Show(c.angle);
    }
}

#if defined(ORBITVIEW_HAS_QUADRUPLE)
// The reduction route (taken where there is no quadruple format) and the quadruple route give
// the same bits wherever the quadruple result is clearly on one side of a middle: random
// extended angles of every exponent the routes take, floats, and angles next to multiples of
// pi/2 (n * pi/2 rounded to 64 bits, and to a float).
TEST(ExtendedTrig, ReductionRouteAgreesWithTheQuadrupleFormat) {
    std::mt19937_64 random(24);
    long compared = 0, nearMiddle = 0;
    const auto check = [&](X x) {
        const auto sinQ = extended_detail::SinThroughQuad(x);
        const auto cosQ = extended_detail::CosThroughQuad(x);
        for (const auto& [quad, reduced] : {std::pair{sinQ, extended_detail::SinByReduction(x)},
                                            std::pair{cosQ, extended_detail::CosByReduction(x)}}) {
            if (quad.distanceToMidpoint <= 16) {
                ++nearMiddle;
                continue;
            }
            EXPECT_BITS(reduced.value, quad.value) << Show(x);
            ++compared;
        }
    };
    const X halfPi = Bits(0x3fff, 0xc90fdaa22168c235);
    for (int i = 0; i < 4000; ++i) {
        const int k = -20 + static_cast<int>(random() % 16404);  // 2^-20 .. 2^16383
        const X x = Normal(k, random() >> 1);
        check((random() & 1) != 0 ? -x : x);
        std::uint32_t bits;
        do bits = static_cast<std::uint32_t>(random());
        while ((bits & 0x7f800000u) == 0x7f800000u || (bits & 0x7fffffffu) < 0x35800000u);
        check(X(std::bit_cast<float>(bits)));
        const X n = X(static_cast<int>(random() % 2'000'000) + 1);
        check(n * halfPi);
        check(X(static_cast<float>(n * halfPi)));
    }
    std::printf("[ compared ] %ld results, %ld within 16 quadruple units of a middle\n", compared,
                nearMiddle);
    EXPECT_GT(compared, 31000);
}
#endif

// The route the series is held against: the quadruple format, or the reduction where there is
// none.
#if defined(ORBITVIEW_HAS_QUADRUPLE)
const auto WideSin = extended_detail::SinThroughQuad;
const auto WideCos = extended_detail::CosThroughQuad;
#else
const auto WideSin = extended_detail::SinByReduction;
const auto WideCos = extended_detail::CosByReduction;
#endif

// Below 2^-20 the series gives the result; where the quadruple result is clearly on one side
// of a middle, both ways must agree.
TEST(ExtendedTrig, SeriesOfSmallAnglesAgreesWithTheQuadrupleFormat) {
    std::mt19937_64 random(20);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const int k = -33 + static_cast<int>(random() % 13);  // 2^-33 .. 2^-21
        const X x = Normal(k, random() >> 1);
        const auto bySeriesSin = Sin(x), bySeriesCos = Cos(x);
        const auto quadSin = WideSin(x);
        const auto quadCos = WideCos(x);
        if (quadSin.distanceToMidpoint > 16) {
            EXPECT_BITS(bySeriesSin, quadSin.value) << Show(x);
            ++compared;
        }
        if (quadCos.distanceToMidpoint > 16) {
            EXPECT_BITS(bySeriesCos, quadCos.value) << Show(x);
            ++compared;
        }
    }
    EXPECT_GT(compared, 39000);
}

}  // namespace

#include "orbit/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The text for '.' with every '.' turned into sep.
std::string WithSeparator(std::string text, char sep) {
    for (char& c : text)
        if (c == '.') c = sep;
    return text;
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t BitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// ---------------------------------------------------------------------------------------------
// Readouts of chosen values

struct CoordinateCase {
    const char* name;
    float value;
    const char* text;  // with '.' as the separator
};

const CoordinateCase CoordinateCases[] = {
    {"Zero", 0.0f, "0.00"},
    {"NegativeZero", -0.0f, "0.00"},
    {"Twenty", 20.0f, "20.00"},
    {"MinusTwenty", -20.0f, "-20.00"},
    {"TwoSignificantDigitsOnly", 14.14f, "14.00"},
    {"Five", 5.0f, "5.00"},
    {"TrailingZeroKept", 1.57f, "1.60"},
    {"BelowOneTwoDecimals", 0.35f, "0.35"},
    {"BelowTenthRoundsToHundredths", 0.049f, "0.05"},
    {"FiveThousandthsIsJustBelowHalf", 0.005f, "0.00"},
    {"FloatAboveFiveThousandths", std::nextafterf(0.005f, 1.0f), "0.01"},
    {"NegativeRoundingToZeroHasNoSign", -0.004f, "0.00"},
    {"SixThousandths", 0.006f, "0.01"},
    {"MinusSixThousandths", -0.006f, "-0.01"},
    {"ExactHalfGoesUp", 0.125f, "0.13"},
    {"CarryToOne", 0.995f, "1.00"},
    {"ExactHalfInTenths", 2.25f, "2.30"},
    {"JustBelowHalfInTenths", 9.95f, "9.90"},
    {"CarryToTen", 9.96f, "10.00"},
    {"BelowHundred", 99.4f, "99.00"},
    {"ExactHalfCarriesToExponentForm", 99.5f, "1E02"},
    {"CarryToHundred", 99.6f, "1E02"},
    {"Hundred", 100.0f, "1E02"},
    {"ExactHalfOfTens", 105.0f, "1.1E02"},
    {"SecondDigitShown", 123.0f, "1.2E02"},
    {"NegativeExponentForm", -250.0f, "-2.5E02"},
    {"CarryToThousand", 999.0f, "1E03"},
    {"Largest", FLT_MAX, "3.4E38"},
    {"MinusLargest", -FLT_MAX, "-3.4E38"},
    {"SmallestDenormal", std::numeric_limits<float>::denorm_min(), "0.00"},
    {"Infinity", std::numeric_limits<float>::infinity(), "INF"},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), "-INF"},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), "NAN"},
    {"NegativeNaN", -std::numeric_limits<float>::quiet_NaN(), "NAN"},
};

void PrintTo(const CoordinateCase& c, std::ostream* os) {
    *os << c.name << " (bits 0x" << std::hex << BitsOf(c.value) << std::dec << ")";
}

class FormatCoordinateCase : public testing::TestWithParam<CoordinateCase> {};

TEST_P(FormatCoordinateCase, MatchesForBothSeparators) {
    const CoordinateCase& c = GetParam();
    EXPECT_EQ(FormatCoordinate(c.value, '.'), c.text);
    EXPECT_EQ(FormatCoordinate(c.value, ','), WithSeparator(c.text, ','));
}

INSTANTIATE_TEST_SUITE_P(Readouts, FormatCoordinateCase, testing::ValuesIn(CoordinateCases),
                         [](const testing::TestParamInfo<CoordinateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FormatCoordinate, UsesAnyGivenSeparatorInBothForms) {
    EXPECT_EQ(FormatCoordinate(1.57f, '\''), "1'60");
    EXPECT_EQ(FormatCoordinate(0.0f, ' '), "0 00");
    EXPECT_EQ(FormatCoordinate(-123.0f, '_'), "-1_2E02");
}

// Every NaN, whatever its sign and payload, reads the same.
TEST(FormatCoordinate, NaNPayloadsAndSignsAllGiveNan) {
    const std::uint32_t fractions[] = {1u, 2u, 0x3fffffu, 0x400000u, 0x400001u, 0x7fffffu};
    for (std::uint32_t sign : {0u, 0x80000000u}) {
        for (std::uint32_t fraction : fractions) {
            const float nan = FromBits(sign | 0x7f800000u | fraction);
            ASSERT_TRUE(std::isnan(nan));
            EXPECT_EQ(FormatCoordinate(nan, '.'), "NAN") << std::hex << BitsOf(nan);
            EXPECT_EQ(FormatCoordinate(nan, ','), "NAN") << std::hex << BitsOf(nan);
        }
    }
}

// The decimal point of the C library's number formatting must not leak into the readout.
// The locale and the environment change while the process has no thread but its own.
// NOLINTBEGIN(concurrency-mt-unsafe)
TEST(FormatCoordinate, IgnoresTheCLocale) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8", "fr_FR.utf8",
                                  "ru_RU.UTF-8", "nl_NL.UTF-8", "de_DE",       "fr_FR"};
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* active = nullptr;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::localeconv()->decimal_point[0] == ',') {
            active = name;
            break;
        }
    }
    // None is installed: compile one of our own from the C library's locale sources.
    char dir[] = "/tmp/comma-locale-XXXXXX";
    const bool compiled = active == nullptr && mkdtemp(dir) != nullptr;
    if (compiled) {
        const std::string make =
            "localedef -i de_DE -f UTF-8 " + std::string(dir) + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0) {
            setenv("LOCPATH", dir, 1);
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
                std::localeconv()->decimal_point[0] == ',')
                active = "de_DE.UTF-8 (compiled for the test)";
        }
    }
    if (compiled) {
        std::error_code ignored;  // a folder left in /tmp fails no test
        std::filesystem::remove_all(dir, ignored);
    }
    if (active == nullptr) {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef (package "
                        "locales) cannot make one";
    }
    const std::string fixed = FormatCoordinate(1.57f, '.');
    const std::string exponent = FormatCoordinate(-123.0f, '.');
    const std::string point = PositionText(0.125f, 14.14f, 250.0f, '.');
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(fixed, "1.60") << active;
    EXPECT_EQ(exponent, "-1.2E02") << active;
    EXPECT_EQ(point, "0.13, 14.00, 2.5E02") << active;
}
// NOLINTEND(concurrency-mt-unsafe)

// ---------------------------------------------------------------------------------------------
// Point readout

struct PositionCase {
    float x, y, z;
    char sep;
    const char* text;
};

TEST(PositionText, JoinsTheThreeReadoutsWithCommaSpace) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PositionCase cases[] = {
        {0.0f, 0.0f, 20.0f, '.', "0.00, 0.00, 20.00"},
        {0.0f, 0.0f, 20.0f, ',', "0,00, 0,00, 20,00"},
        {1.99666834f, -0.004f, 19.9000835f, '.', "2.00, 0.00, 20.00"},
        {1.99666834f, -0.004f, 19.9000835f, ',', "2,00, 0,00, 20,00"},
        // The longest readouts side by side.
        {-FLT_MAX, -123.0f, -99.4f, ',', "-3,4E38, -1,2E02, -99,00"},
        {-inf, nan, inf, ',', "-INF, NAN, INF"},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(PositionText(c.x, c.y, c.z, c.sep), c.text)
            << c.x << ' ' << c.y << ' ' << c.z << " sep '" << c.sep << "'";
    }
}

// ---------------------------------------------------------------------------------------------
// Separator from the user's decimal symbol

TEST(DecimalSeparatorFor, OneAsciiCharacterIsUsedAsItIs) {
    EXPECT_EQ(DecimalSeparatorFor("."), '.');
    EXPECT_EQ(DecimalSeparatorFor(","), ',');
    EXPECT_EQ(DecimalSeparatorFor("x"), 'x');
    EXPECT_EQ(DecimalSeparatorFor("\x7f"), '\x7f');
}

TEST(DecimalSeparatorFor, AnythingElseGivesPoint) {
    const std::string_view others[] = {
        "",         ",,",   ", ",
        "\xd9\xab",  // U+066B ARABIC DECIMAL SEPARATOR in UTF-8
        "\x80",     "\xab", "\xff",
    };
    for (std::string_view symbol : others) {
        EXPECT_EQ(DecimalSeparatorFor(symbol), '.') << "symbol of " << symbol.size() << " bytes";
    }
}

// ---------------------------------------------------------------------------------------------
// Sweep against an independent reference
//
// The reference expands the float's value into its exact decimal digits (m * 2^k written out
// with schoolbook multiplication on decimal digit strings), then rounds and lays out the text
// by working on those digit strings.

using Digits = std::vector<std::uint8_t>;  // decimal digits, least significant first

std::vector<Digits> PowersOf(unsigned base, int count) {
    std::vector<Digits> powers;
    Digits p{1};
    for (int i = 0; i < count; ++i) {
        powers.push_back(p);
        unsigned carry = 0;
        for (std::uint8_t& d : p) {
            const unsigned t = d * base + carry;
            d = static_cast<std::uint8_t>(t % 10);
            carry = t / 10;
        }
        while (carry != 0) {
            p.push_back(static_cast<std::uint8_t>(carry % 10));
            carry /= 10;
        }
    }
    return powers;
}

// A float is f * 2^e with 0.5 <= f < 1; f * 2^24 is a whole number, so the value is
// m * 2^(e-24): at most 2^104 above and 5^172 / 10^172 as the smallest power below.
const std::vector<Digits>& PowersOfTwo() {
    static const std::vector<Digits> powers = PowersOf(2, 128);
    return powers;
}
const std::vector<Digits>& PowersOfFive() {
    static const std::vector<Digits> powers = PowersOf(5, 200);
    return powers;
}

struct ExactDecimal {
    std::string whole;     // no leading zeros; empty below 1
    std::string fraction;  // every digit after the point, possibly none
};

// The exact decimal value of a finite a > 0.
ExactDecimal ExpandExactly(float a) {
    int e = 0;
    const float f = std::frexp(a, &e);
    const auto m = static_cast<std::uint64_t>(std::ldexp(f, 24));
    const int k = e - 24;
    const Digits& power = k >= 0 ? PowersOfTwo().at(k) : PowersOfFive().at(-k);
    const std::size_t shift = k >= 0 ? 0 : static_cast<std::size_t>(-k);

    std::string digits;  // most significant first, built backwards
    digits.reserve(power.size() + 10);
    std::uint64_t carry = 0;
    for (std::uint8_t d : power) {
        const std::uint64_t t = d * m + carry;
        digits.push_back(static_cast<char>('0' + t % 10));
        carry = t / 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(static_cast<char>('0' + carry % 10));
    while (digits.size() <= shift) digits.push_back('0');
    std::string whole(digits.rbegin(), digits.rend() - static_cast<std::ptrdiff_t>(shift));
    std::string fraction(digits.rend() - static_cast<std::ptrdiff_t>(shift), digits.rend());
    const std::size_t firstNonZero = whole.find_first_not_of('0');
    whole.erase(0, firstNonZero == std::string::npos ? whole.size() : firstNonZero);
    return {std::move(whole), std::move(fraction)};
}

std::string ReferenceText(float value, char sep) {
    if (std::isnan(value)) return "NAN";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "INF";
    std::string zero = std::string("0") + sep + "00";
    if (value == 0.0f) return zero;

    const ExactDecimal a = ExpandExactly(std::fabs(value));
    // Decade E: 10^(E-1) <= a < 10^E.
    const int decade = !a.whole.empty() ? static_cast<int>(a.whole.size())
                                        : -static_cast<int>(a.fraction.find_first_not_of('0'));
    const int unitPower = decade >= 0 ? decade - 2 : -2;

    // The digits of a down to the unit's place, and the first digit after it; with the exact
    // value in hand, rounding half up is "next digit at least 5".
    const std::string all = a.whole + a.fraction + "000";
    const int point = static_cast<int>(a.whole.size());
    const int unitIndex = point - 1 - unitPower;  // the digit worth 10^unitPower
    std::string units = all.substr(0, static_cast<std::size_t>(unitIndex) + 1);
    if (all[static_cast<std::size_t>(unitIndex) + 1] >= '5') {
        int i = static_cast<int>(units.size()) - 1;
        while (i >= 0 && units[static_cast<std::size_t>(i)] == '9') units[i--] = '0';
        if (i < 0)
            units.insert(units.begin(), '1');
        else
            ++units[static_cast<std::size_t>(i)];
    }

    // r = units * 10^unitPower, written out.
    std::string rWhole, rFraction;
    if (unitPower >= 0) {
        rWhole = units + std::string(static_cast<std::size_t>(unitPower), '0');
    } else {
        const std::size_t places = static_cast<std::size_t>(-unitPower);
        if (units.size() <= places) units.insert(0, places + 1 - units.size(), '0');
        rWhole = units.substr(0, units.size() - places);
        rFraction = units.substr(units.size() - places);
    }
    const std::size_t firstNonZero = rWhole.find_first_not_of('0');
    rWhole.erase(0, firstNonZero == std::string::npos ? rWhole.size() : firstNonZero);
    if (rWhole.empty() && rFraction.find_first_not_of('0') == std::string::npos) return zero;

    if (rWhole.size() <= 2)
        return sign + (rWhole.empty() ? "0" : rWhole) + sep + (rFraction + "00").substr(0, 2);

    std::string text = sign + rWhole[0];
    if (rWhole[1] != '0') text += std::string(1, sep) + rWhole[1];
    const std::size_t exponent = rWhole.size() - 1;
    text += 'E';
    text += static_cast<char>('0' + exponent / 10);
    text += static_cast<char>('0' + exponent % 10);
    return text;
}

// The shape every readout has: NAN, INF, -INF, -?d{1,2}<sep>dd or -?d(<sep>[1-9])?Edd.
bool IsWellFormed(const std::string& t, char sep) {
    if (t.size() < 3 || t.size() > 7) return false;
    if (t == "NAN" || t == "INF" || t == "-INF") return true;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = t[0] == '-' ? 1 : 0;
    const std::string body = t.substr(i);
    if (body.size() >= 4 && body[body.size() - 3] == 'E') {
        const std::size_t n = body.size();
        if (!digit(body[n - 2]) || !digit(body[n - 1])) return false;
        if (n == 4) return body[0] >= '1' && body[0] <= '9';
        return n == 6 && body[0] >= '1' && body[0] <= '9' && body[1] == sep && body[2] >= '1' &&
               body[2] <= '9';
    }
    const std::size_t at = body.find(sep);
    if (at != body.size() - 3 || at < 1 || at > 2) return false;
    for (std::size_t j = 0; j < body.size(); ++j)
        if (j != at && !digit(body[j])) return false;
    return at == 1 || body[0] != '0';
}

// The float nearest to mantissa * 10^exponent (a string without a decimal point, so the
// C locale has no say in how it is read).
float NearestFloat(long long mantissa, int exponent) {
    char text[48];
    std::snprintf(text, sizeof text, "%llde%d", mantissa, exponent);
    return std::strtof(text, nullptr);
}

void AddWithNeighbours(std::vector<float>& out, float center, int each) {
    if (!std::isfinite(center)) return;
    float below = center, above = center;
    out.push_back(center);
    out.push_back(-center);
    for (int i = 0; i < each; ++i) {
        below = std::nextafterf(below, 0.0f);
        above = std::nextafterf(above, std::numeric_limits<float>::infinity());
        for (float v : {below, above}) {
            out.push_back(v);
            out.push_back(-v);
        }
    }
}

// The floats at and around every place where the readout changes: each decade boundary
// 10^t, each multiple of a decade's rounding unit and each halfway point between two such
// multiples, for every decade from the denormals to the largest float.
std::vector<float> BoundarySample() {
    std::vector<float> sample;
    for (int t = -46; t <= 39; ++t) AddWithNeighbours(sample, NearestFloat(1, t), 8);
    for (int unitPower = -2; unitPower <= 38; ++unitPower) {
        for (long long n = 0; n <= 100; ++n) {
            AddWithNeighbours(sample, NearestFloat(n, unitPower), 3);               // n * u
            AddWithNeighbours(sample, NearestFloat(10 * n + 5, unitPower - 1), 6);  // (n+1/2) u
        }
    }
    return sample;
}

// One mismatch is enough to report; the sweeps stop at the first.
testing::AssertionResult MatchesReference(float value, char sep) {
    const std::string text = FormatCoordinate(value, sep);
    const std::string expected = ReferenceText(value, sep);
    if (text == expected && IsWellFormed(text, sep)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "bits 0x" << std::hex << BitsOf(value) << std::dec << " (" << value << ") sep '"
           << sep << "': got \"" << text << "\", expected \"" << expected << "\"";
}

std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The reference itself, on values whose digits are known by heart.
TEST(CoordinateReference, ExpandsExactly) {
    auto trimmed = [](std::string fraction) {
        return fraction.erase(fraction.find_last_not_of('0') + 1);
    };
    const ExactDecimal eighth = ExpandExactly(0.125f);
    EXPECT_EQ(eighth.whole, "");
    EXPECT_EQ(trimmed(eighth.fraction), "125");
    const ExactDecimal mixed = ExpandExactly(9.95f);
    EXPECT_EQ(mixed.whole, "9");
    EXPECT_EQ(trimmed(mixed.fraction), "94999980926513671875");
    const ExactDecimal big = ExpandExactly(FLT_MAX);
    EXPECT_EQ(big.whole, "340282346638528859811704183484516925440");
    EXPECT_EQ(trimmed(big.fraction), "");
    // 2^-149 has 149 decimals, the first nonzero one at the 45th place.
    const ExactDecimal tiny = ExpandExactly(std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(tiny.whole, "");
    const std::string tinyFraction = trimmed(tiny.fraction);
    EXPECT_EQ(tinyFraction.size(), 149u);
    EXPECT_EQ(tinyFraction.substr(0, 54), std::string(44, '0') + "1401298464");
    for (const CoordinateCase& c : CoordinateCases)
        EXPECT_EQ(ReferenceText(c.value, ','), WithSeparator(c.text, ',')) << c.name;
}

TEST(FormatCoordinateSweep, AroundEveryRoundingBoundary) {
    for (float value : BoundarySample()) {
        ASSERT_TRUE(MatchesReference(value, '.'));
        ASSERT_TRUE(MatchesReference(value, ','));
    }
}

TEST(FormatCoordinateSweep, StridedOverAllBitPatterns) {
    // A prime stride lands on a different mantissa offset in every binade; both signs, the
    // denormals, infinities and NaNs are all crossed.
    constexpr std::uint64_t stride = 1021;
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += stride) {
        const char sep = (bits / stride) % 2 == 0 ? '.' : ',';
        ASSERT_TRUE(MatchesReference(FromBits(static_cast<std::uint32_t>(bits)), sep));
    }
}

TEST(FormatCoordinateSweep, PseudoRandomBitPatterns) {
    std::uint64_t state = 20240611;
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t r = SplitMix64(state);
        const char sep = (r >> 32) % 2 == 0 ? '.' : ',';
        ASSERT_TRUE(MatchesReference(FromBits(static_cast<std::uint32_t>(r)), sep));
    }
}

// Floats below 1/16, denormals included, where the unit stays at a hundredth.
TEST(FormatCoordinateSweep, PseudoRandomSmallValues) {
    std::uint64_t state = 77;
    for (int i = 0; i < 200'000; ++i) {
        const std::uint64_t r = SplitMix64(state);
        const auto sign = static_cast<std::uint32_t>(r >> 63) << 31;
        const auto exponentField = static_cast<std::uint32_t>((r >> 32) % 123);  // below 2^-4
        const auto fraction = static_cast<std::uint32_t>(r) & 0x7fffffu;
        ASSERT_TRUE(MatchesReference(FromBits(sign | exponentField << 23 | fraction), '.'));
    }
}

}  // namespace

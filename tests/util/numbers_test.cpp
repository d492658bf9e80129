// Outside numbers into integers: every reader of page messages, configuration files, rigctl
// lines and radio replies goes through these.
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tav::num {
namespace {

// JSON numbers and reals beyond these ends saturate to them, while text beyond them is refused, in
// fromJson as in parseInteger.
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

TEST(FromJson, ReadsEachJsonKindByEitherRounding) {
    struct Case {
        const char* json;
        std::optional<long long> towardZero;
        std::optional<long long> nearest;
    };
    // The largest unsigned 64-bit value parses as an unsigned JSON number; a plain cast to long
    // long would make it -1, hence the row expecting kMax. Twenty nines in quotes are text, and
    // give no value instead.
    const Case cases[] = {
        {"12", 12, 12},
        {"-7", -7, -7},
        {"9.99", 9, 10},
        {"-9.99", -9, -10},  // toward zero, not down
        {"2.5", 2, 3},
        {"-2.5", -2, -3},  // halves away from zero
        {"true", 1, 1},
        {"false", 0, 0},
        {"\"42\"", 42, 42},
        {"\"-42\"", -42, -42},
        {"\"+5\"", 5, 5},
        {"\"+-5\"", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt},
        {"\"4.5\"", std::nullopt, std::nullopt},  // text must be an integer
        {"\" 4\"", std::nullopt, std::nullopt},
        {"\"12abc\"", std::nullopt, std::nullopt},
        {"\"99999999999999999999\"", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt},
        {"{}", std::nullopt, std::nullopt},
        {"1e300", kMax, kMax},
        {"-1e300", kMin, kMin},
        {"18446744073709551615", kMax, kMax},
        {"-9223372036854775808", kMin, kMin},
    };
    for (const auto& c : cases) {
        const auto v = nlohmann::json::parse(c.json);
        EXPECT_EQ(fromJson(v, Rounding::TowardZero), c.towardZero) << c.json;
        EXPECT_EQ(fromJson(v, Rounding::Nearest), c.nearest) << c.json;
        // The configuration file keeps its key order in the other JSON type; same readings.
        EXPECT_EQ(fromJson(nlohmann::ordered_json::parse(c.json), Rounding::TowardZero),
                  c.towardZero)
            << c.json;
    }
}

// Casting NaN or an out-of-range double to an integer is undefined in C++, so these inputs have to
// be settled before the cast. kMax itself has no exact double and rounds up to 2^63, so a test for
// d greater than kMax would let 2^63 through; -2^63 is exact and valid.
TEST(FromReal, NanIsZeroAndTheEndsSaturate) {
    struct Case {
        double d;
        long long want;
    };
    const Case cases[] = {
        {std::nan(""), 0},
        {INFINITY, kMax},
        {-INFINITY, kMin},
        {9223372036854775808.0, kMax},   // 2^63, one past the top
        {-9223372036854775808.0, kMin},  // -2^63, the bottom itself
        {-1e19, kMin},
        {4611686018427387904.0, 4611686018427387904LL},  // 2^62, exact
        {-0.4, 0},
    };
    // One expected value serves both roundings: the rows are whole, saturated or NaN, and -0.4
    // goes to 0 either way.
    for (const auto& c : cases) {
        EXPECT_EQ(fromReal(c.d, Rounding::TowardZero), c.want) << c.d;
        EXPECT_EQ(fromReal(c.d, Rounding::Nearest), c.want) << c.d;
    }
    // 1e12 fits long long but not int, so int needs its own clamp; a plain narrowing would keep
    // just the low 32 bits.
    EXPECT_EQ(intFromReal(1e12, Rounding::TowardZero), std::numeric_limits<int>::max());
    EXPECT_EQ(intFromReal(-1e12, Rounding::Nearest), std::numeric_limits<int>::min());
    EXPECT_EQ(intFromReal(-3.7, Rounding::TowardZero), -3);
    EXPECT_EQ(intFromReal(std::nan(""), Rounding::Nearest), 0);
}

// Out of range gives no value rather than the nearest end. The bottom value has a magnitude of
// 2^63, one above kMax, so reading the digits as a positive long long and negating afterwards
// would lose it.
TEST(ParseInteger, SignThenDigitsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<long long> want;
    };
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"+5", 5},
        {"-5", -5},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5;", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    // The quotes make an empty text or a stray space visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.want) << '"' << c.text << '"';
}

// strtod would accept nan, inf and 0x10 and turn 1e400 into infinity; here each of them gives no
// value.
TEST(ParseReal, DecimalsAndExponentsButNothingNotFinite) {
    struct Case {
        const char* text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"14074000", 14074000.0}, {"+7.1e6", 7.1e6},      {"-2.5", -2.5},
        {"1e400", std::nullopt},  // out of range
        {"nan", std::nullopt},    {"inf", std::nullopt},  {"", std::nullopt},
        {"++1", std::nullopt},    {"1.5 ", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseReal(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tav::num

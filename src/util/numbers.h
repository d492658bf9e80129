#pragma once
// Numbers from outside (page messages, configuration files, rigctl lines, radio replies) into
// integers. One place for the edge cases: NaN, values beyond the range, signs, stray text.
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tav::num {

// How a real becomes a whole number.
enum class Rounding { Nearest, TowardZero };

// A real as a whole number: NaN is 0, values beyond long long saturate to its ends.
long long fromReal(double d, Rounding r);

// The same within int's range.
int intFromReal(double d, Rounding r);

// A decimal integer: an optional sign, then digits, nothing around them. None for anything
// else and for values beyond long long.
std::optional<long long> parseInteger(std::string_view s);

// A decimal real, exponent allowed, optional sign. None for text that does not parse or for a
// result that is not finite.
std::optional<double> parseReal(std::string_view s);

// A JSON value (nlohmann's, either object order) as a whole number: integers as they are
// (unsigned ones beyond the range saturate), reals by `r`, booleans 0 and 1, text by
// parseInteger; none for anything else.
template <class BasicJson>
std::optional<long long> fromJson(const BasicJson& v, Rounding r) {
    if (v.is_number_unsigned()) {
        const auto u = v.template get<unsigned long long>();
        constexpr auto kMax = std::numeric_limits<long long>::max();
        return u > static_cast<unsigned long long>(kMax) ? kMax : static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.template get<long long>();
    if (v.is_number_float()) return fromReal(v.template get<double>(), r);
    if (v.is_boolean()) return v.template get<bool>() ? 1 : 0;
    if (v.is_string()) return parseInteger(v.template get_ref<const std::string&>());
    return std::nullopt;
}

// `v` within [lo, hi].
template <class Int>
constexpr Int clampTo(long long v, Int lo, Int hi) {
    return v < lo ? lo : v > hi ? hi : static_cast<Int>(v);
}

}  // namespace tav::num

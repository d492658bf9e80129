/*
 * Turns reals and text into whole numbers or reals without undefined conversions. Reals saturate
 * at the ends of the target range, while text must parse to its last character and fit, or it
 * gives nullopt.
 */
#include "util/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tav::num {

namespace {
using Limits = std::numeric_limits<long long>;
}  // namespace

long long fromReal(double d, Rounding r) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kTop = 9223372036854775808.0;
    if (d >= kTop) return Limits::max();
    // Exactly -2^63 passes this test, since the cast below can represent it.
    if (d < -kTop) return Limits::min();
    return static_cast<long long>(r == Rounding::Nearest ? std::round(d) : std::trunc(d));
}

int intFromReal(double d, Rounding r) {
    // Saturates twice, first to long long, then to int: 3e9 gives 2147483647.
    return clampTo(fromReal(d, r), std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max());
}

std::optional<long long> parseInteger(std::string_view s) {
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars would take a second sign or a leading space as part of the number.
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    unsigned long long mag = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    constexpr auto kMax = static_cast<unsigned long long>(Limits::max());
    if (neg) {
        if (mag > kMax + 1) return std::nullopt;
        // Negated while unsigned, because the magnitude of the lowest value, kMax + 1, does not
        // fit a long long.
        return static_cast<long long>(0ULL - mag);
    }
    if (mag > kMax) return std::nullopt;
    return static_cast<long long>(mag);
}

std::optional<double> parseReal(std::string_view s) {
    // from_chars accepts a leading minus but not a plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace tav::num

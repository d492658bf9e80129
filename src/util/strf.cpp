/*
 * Formats printf-style text into strings of any length, and builds duration texts on top of that.
 */
#include "util/strf.h"

#include <cstdio>
#include <vector>

namespace tav {

std::string vstrf(const char* fmt, va_list ap) {
    va_list copy;
    // The first vsnprintf uses up its list, so it gets the copy and ap stays fresh for a second
    // pass.
    va_copy(copy, ap);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    // n leaves out the terminating NUL, which vsnprintf also writes.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string strf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vstrf(fmt, ap);
    va_end(ap);
    return s;
}

std::string durationText(long long seconds) {
    if (seconds == 0) return "0s";
    std::string sign = seconds < 0 ? "-" : "";
    // Negating as unsigned also holds for the lowest long long. For example, -3605 becomes 3605
    // and prints as "-1h0m5s".
    unsigned long long s = seconds < 0 ? 0ULL - static_cast<unsigned long long>(seconds)
                                       : static_cast<unsigned long long>(seconds);
    unsigned long long h = s / 3600, m = (s / 60) % 60, sec = s % 60;
    if (h) return sign + strf("%lluh%llum%llus", h, m, sec);
    if (m) return sign + strf("%llum%llus", m, sec);
    return sign + strf("%llus", sec);
}

}  // namespace tav

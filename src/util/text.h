#pragma once
// Comparisons of protocol words (HTTP headers, rigctl tokens), which ignore ASCII letter case.
#include <algorithm>
#include <string_view>

namespace tav {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace tav

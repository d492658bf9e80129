#pragma once
// Small text helpers for protocol words (HTTP headers, rigctl tokens, CAT pieces): comparisons
// that ignore ASCII letter case, and trimming.
#include <algorithm>
#include <string_view>

namespace tav {

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

constexpr bool isSpaceChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// `s` without the white space around it.
constexpr std::string_view trimView(std::string_view s) {
    while (!s.empty() && isSpaceChar(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpaceChar(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace tav

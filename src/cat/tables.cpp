/*
 * Answers questions about the constant tables by linear search with exact, case-sensitive matches,
 * and copies the page's share of them into JSON. Nothing here keeps state, and a name or band
 * handed out refers to the static tables, so it stays valid.
 */
#include "cat/tables.h"

#include <algorithm>

namespace tav {

std::optional<std::string_view> modeName(char ch) {
    for (const auto& m : kModeNames)
        if (m.ch == ch) return m.name;
    return std::nullopt;
}

std::optional<char> modeChar(std::string_view name) {
    for (const auto& m : kModeNames)
        if (m.name == name) return m.ch;
    return std::nullopt;
}

// DATA-FM and DATA-FM-N are left out although they are FM modes, so both give false.
bool isVoiceMode(std::string_view name) {
    static constexpr std::array<std::string_view, 6> kVoice{"LSB", "USB",  "AM",
                                                            "FM",  "AM-N", "FM-N"};
    return std::find(kVoice.begin(), kVoice.end(), name) != kVoice.end();
}

bool isSsbMode(std::string_view name) {
    return name == "LSB" || name == "USB";
}

const Band* findBand(std::string_view label) {
    for (const auto& b : kBands)
        if (b.label == label) return &b;
    return nullptr;
}

// The mode characters and meter calibration points are not included.
Json tablesJSON() {
    Json rows = Json::array();
    for (const auto& b : kBands)
        rows.push_back({{"label", b.label},
                        {"name", b.name},
                        {"low", b.low},
                        {"high", b.high},
                        {"code", b.code}});
    return {{"bands", rows},     {"modes", kPageModes},     {"spans", kSpans},
            {"delays", kDelays}, {"widthsSSB", kWidthsSsb}, {"widthsNarrow", kWidthsNarrow}};
}

}  // namespace tav

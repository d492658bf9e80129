#include "cat/tables.h"

#include <algorithm>

namespace tav {

std::optional<std::string_view> modeName(char ch) {
    for (const auto& m : modeNames)
        if (m.ch == ch) return m.name;
    return std::nullopt;
}

std::optional<char> modeChar(std::string_view name) {
    for (const auto& m : modeNames)
        if (m.name == name) return m.ch;
    return std::nullopt;
}

bool isVoiceMode(std::string_view name) {
    static constexpr std::array<std::string_view, 6> voice{"LSB", "USB",  "AM",
                                                           "FM",  "AM-N", "FM-N"};
    return std::find(voice.begin(), voice.end(), name) != voice.end();
}

bool isSsbMode(std::string_view name) {
    return name == "LSB" || name == "USB";
}

const band* findBand(std::string_view label) {
    for (const auto& b : bands)
        if (b.Label == label) return &b;
    return nullptr;
}

Json tablesJSON() {
    Json rows = Json::array();
    for (const auto& b : bands)
        rows.push_back({{"label", b.Label},
                        {"name", b.Name},
                        {"low", b.Low},
                        {"high", b.High},
                        {"code", b.Code}});
    return {{"bands", rows},
            {"spans", spans},
            {"delays", delays},
            {"widthsSSB", widthsSSB},
            {"widthsNarrow", widthsNarrow}};
}

}  // namespace tav

#pragma once
// The simulated FT-710's memory: both VFOs, the clarifier, one value per command family, menus.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "cat/settings.h"

namespace tav {

struct SimModel {
    std::map<std::string, std::string> v;   // value of each command family, by command key
    std::map<std::string, std::string> ex;  // menu values by four-digit menu number
    int64_t freqA = 3645000;                // Hz
    int64_t freqB = 3700000;                // Hz
    int64_t clar = 0;                       // clarifier offset, Hz, signed
};

// The radio as a new demonstration finds it.
SimModel initialSimModel();

// Command keys that read or write one `v` entry, tried in this order (first match wins, so a
// key must come after any longer key it is a prefix of): the simulator's own, then every
// kSettings prefix.
inline constexpr std::array<std::string_view, 13> kOwnGenericKeys = {
    "VS", "MD0", "SH0", "NA0", "MD1", "SH1", "NA1", "IS0", "GT0", "CF000", "AC", "ST", "TX"};
inline constexpr auto kGenericKeys = [] {
    std::array<std::string_view, kOwnGenericKeys.size() + kSettings.size()> all{};
    auto end = std::ranges::copy(kOwnGenericKeys, all.begin()).out;
    std::ranges::transform(kSettings, end, &Setting::prefix);
    return all;
}();

}  // namespace tav

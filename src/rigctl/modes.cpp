/*
 * Translates mode names in both directions through two fixed tables, each scanned from the top.
 * The directions are not inverses: AM-N becomes AM, which comes back as AM, and both DIGU and
 * PKTUSB give DATA-U. On a miss toward Hamlib the result is kOtherMode; toward the radio,
 * knownFromHamlib returns nothing and fromHamlib turns that into USB.
 */
#include "rigctl/modes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tav::rigctl {

namespace {

struct ToHamlibRow {
    std::string_view radio;
    HamlibMode hamlib;
};

constexpr std::array<ToHamlibRow, 13> kToHamlibRows{{
    {"LSB", {"LSB", 2400}},
    {"USB", {"USB", 2400}},
    {"CW-U", {"CW", 500}},
    {"CW-L", {"CWR", 500}},
    {"AM", {"AM", 6000}},
    {"AM-N", {"AM", 6000}},
    {"FM", {"FM", 12000}},
    {"FM-N", {"FM", 12000}},
    {"RTTY-L", {"RTTY", 500}},
    {"RTTY-U", {"RTTYR", 500}},
    {"DATA-L", {"PKTLSB", 500}},
    {"DATA-U", {"PKTUSB", 500}},
    {"DATA-FM", {"PKTFM", 2400}},
}};

constexpr HamlibMode kOtherMode{"USB", 2400};

struct FromHamlibRow {
    std::string_view hamlib;
    std::string_view radio;
};

constexpr std::array<FromHamlibRow, 14> kFromHamlibRows{{
    {"AM", "AM"},
    {"CW", "CW-U"},
    {"FM", "FM"},
    {"CWR", "CW-L"},
    {"LSB", "LSB"},
    {"DIGL", "DATA-L"},
    {"DIGU", "DATA-U"},
    {"RTTY", "RTTY-L"},
    {"PKTFM", "DATA-FM"},
    {"RTTYR", "RTTY-U"},
    {"PKTLSB", "DATA-L"},
    {"PKTUSB", "DATA-U"},
    {"DATA-L", "DATA-L"},
    {"DATA-U", "DATA-U"},
}};

}  // namespace

HamlibMode toHamlib(const Json& radioMode) {
    // This test must precede get_ref, which throws when the value is not a string.
    if (!radioMode.is_string()) return kOtherMode;
    const auto& name = radioMode.get_ref<const std::string&>();
    for (const auto& row : kToHamlibRows)
        if (row.radio == name) return row.hamlib;
    return kOtherMode;
}

std::optional<std::string_view> knownFromHamlib(std::string_view hamlibMode) {
    std::string upper(hamlibMode);
    // The table keys are upper case, so "pktusb" finds PKTUSB. Taking unsigned char keeps toupper
    // defined for bytes above 127.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const auto& row : kFromHamlibRows)
        if (row.hamlib == upper) return row.radio;
    return std::nullopt;
}

std::string fromHamlib(std::string_view hamlibMode) {
    return std::string(knownFromHamlib(hamlibMode).value_or("USB"));
}

}  // namespace tav::rigctl

#pragma once
// The FT-710's fixed vocabularies: mode characters, filter widths, bands, scope spans, delay
// steps and meter calibration points. Built once, never changed.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "cat/state.h"

namespace tav {

struct ModeRow {
    char ch;
    std::string_view name;
};

inline constexpr std::array<ModeRow, 15> kModeNames{{
    {'1', "LSB"},
    {'2', "USB"},
    {'3', "CW-U"},
    {'4', "FM"},
    {'5', "AM"},
    {'6', "RTTY-L"},
    {'7', "CW-L"},
    {'8', "DATA-L"},
    {'9', "RTTY-U"},
    {'A', "DATA-FM"},
    {'B', "FM-N"},
    {'C', "DATA-U"},
    {'D', "AM-N"},
    {'E', "PSK"},
    {'F', "DATA-FM-N"},
}};

// The modes the page offers on its mode keys, in their order; each is a name of kModeNames
// (DATA-FM-N has no key).
inline constexpr std::array<std::string_view, 14> kPageModes{
    "LSB",  "USB",    "CW-U",   "CW-L",   "AM",     "AM-N",    "FM",
    "FM-N", "RTTY-L", "RTTY-U", "DATA-L", "DATA-U", "DATA-FM", "PSK"};

// Character to name; nothing for a character the radio does not use.
std::optional<std::string_view> modeName(char ch);
// Exact, case-sensitive name to character.
std::optional<char> modeChar(std::string_view name);
// Modes in which the microphone gain means something.
bool isVoiceMode(std::string_view name);
// LSB or USB: the modes that use the SSB width table.
bool isSsbMode(std::string_view name);

// Indexed by the radio's width code; entry 0 is the radio's default width.
inline constexpr std::array<int, 24> kWidthsSsb{0,    300,  400,  600,  850,  1100, 1200, 1500,
                                                1650, 1800, 1950, 2100, 2250, 2400, 2450, 2500,
                                                2600, 2700, 2800, 2900, 3000, 3200, 3500, 4000};
inline constexpr std::array<int, 22> kWidthsNarrow{0,    50,   100,  150,  200,  250,  300,  350,
                                                   400,  450,  500,  600,  800,  1200, 1400, 1700,
                                                   2000, 2400, 3000, 3200, 3500, 4000};

struct Band {
    std::string_view label;
    std::string_view name;
    long long low;
    long long high;
    int code;
};

inline constexpr std::array<Band, 12> kBands{{
    {"160", "160 m", 1800000, 2000000, 0},
    {"80", "80 m", 3500000, 4000000, 1},
    {"40", "40 m", 7000000, 7300000, 3},
    {"30", "30 m", 10100000, 10150000, 4},
    {"20", "20 m", 14000000, 14350000, 5},
    {"17", "17 m", 18068000, 18168000, 6},
    {"15", "15 m", 21000000, 21450000, 7},
    {"12", "12 m", 24890000, 24990000, 8},
    {"10", "10 m", 28000000, 29700000, 9},
    {"6", "6 m", 50000000, 54000000, 10},
    {"GEN", "couverture générale", 30000, 56000000, 11},
    {"MW", "petites ondes", 522000, 1710000, 12},
}};

const Band* findBand(std::string_view label);

// Scope span widths in Hz, by span index.
inline constexpr std::array<int, 10> kSpans{1000,  2000,   5000,   10000,  20000,
                                            50000, 100000, 200000, 500000, 1000000};

// VOX and break-in delay steps in ms: 30, then 100 to 3300 by 100.
inline constexpr std::array<int, 34> kDelays = [] {
    std::array<int, 34> d{};
    d[0] = 30;
    for (int i = 1; i < 34; ++i) d[static_cast<size_t>(i)] = i * 100;
    return d;
}();

struct CalPoint {
    double raw;
    double value;
};

inline constexpr std::array<CalPoint, 16> kSMeterPoints{{
    {0, -54},
    {12, -48},
    {27, -42},
    {40, -36},
    {55, -30},
    {65, -24},
    {80, -18},
    {95, -12},
    {112, -6},
    {130, 0},
    {150, 10},
    {172, 20},
    {190, 30},
    {220, 40},
    {240, 50},
    {255, 60},
}};
inline constexpr std::array<CalPoint, 8> kSwrPoints{{
    {0, 1.0},
    {26, 1.2},
    {52, 1.5},
    {89, 2.0},
    {126, 3.0},
    {173, 4.0},
    {236, 5.0},
    {255, 10.0},
}};
inline constexpr std::array<CalPoint, 8> kPowerPoints{{
    {0, 0},
    {40, 5},
    {80, 12},
    {120, 25},
    {160, 45},
    {200, 70},
    {230, 90},
    {255, 110},
}};

// A calibration read backwards: the meter reading that gives `value`, between the table's
// points (the table rises in both columns). Header-only for the servers that do not link the
// engine.
inline double rawReading(std::span<const CalPoint> points, double value) {
    if (value <= points.front().value) return points.front().raw;
    for (size_t i = 1; i < points.size(); ++i) {
        const CalPoint& a = points[i - 1];
        const CalPoint& b = points[i];
        if (value <= b.value)
            return a.raw + (value - a.value) * (b.raw - a.raw) / (b.value - a.value);
    }
    return points.back().raw;
}

// The tables the page gets in its "hello" message, under "tables".
Json tablesJSON();

}  // namespace tav

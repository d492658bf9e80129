#include "sim/sim_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "cat/commands.h"
#include "cat/tables.h"
#include "util/numbers.h"
#include "util/strf.h"

namespace tav::sim {
namespace {

using Answer = std::optional<std::string>;

struct Call {
    SimModel& m;
    std::string_view cmd;
    std::string_view rest;  // what follows the matched letters
    double seconds;
    std::mt19937_64& rng;
};

std::string& val(SimModel& m, const std::string& key) {
    return m.v[key];
}

// Band up/down stays within the first ten rows of the band table: 160 m to 6 m.
constexpr size_t kHamBands = 10;
static_assert(kHamBands <= kBands.size());

// --- handlers -------------------------------------------------------------------------------
Answer ignore(Call&) {
    return std::nullopt;
}
Answer identity(Call&) {
    return "ID0650";
}

Answer readFreqA(Call& c) {
    return strf("FA%09lld", static_cast<long long>(c.m.freqA));
}
Answer readFreqB(Call& c) {
    return strf("FB%09lld", static_cast<long long>(c.m.freqB));
}

// The answers show the frequency in nine digits; anything that does not fit is refused rather
// than shifting every field of the "IF" answer.
void setFreq(int64_t& freq, std::string_view rest) {
    auto n = num::parseInteger(rest);
    if (n && *n >= 0 && *n <= 999'999'999) freq = *n;
}
Answer writeFreqA(Call& c) {
    setFreq(c.m.freqA, c.rest);
    return std::nullopt;
}
Answer writeFreqB(Call& c) {
    setFreq(c.m.freqB, c.rest);
    return std::nullopt;
}

Answer readInfoA(Call& c) {
    return "IF" + info(c.m, c.m.freqA, val(c.m, "MD0"));
}
Answer readInfoB(Call& c) {
    return "OI" + info(c.m, c.m.freqB, val(c.m, "MD1"));
}

bool receiving(SimModel& m) {
    return val(m, "TX") == "0";
}

int meterRange(double x) {
    return static_cast<int>(std::clamp(x, 0.0, 255.0));
}

Answer sMeter(Call& c) {
    int value = 0;
    if (receiving(c.m)) {
        double r = std::uniform_real_distribution<double>(0.0, 1.0)(c.rng);
        value = meterRange(70 + 40 * std::sin(0.7 * c.seconds) + 25 * r);
    }
    return strf("SM0%03d", value);
}

Answer txMeter(Call& c) {
    const char meter = c.cmd[2];
    int value = 0;
    if (!receiving(c.m)) {
        // The radio's power setting has three digits; anything else reads as no power.
        double p = static_cast<double>(
            std::clamp<int64_t>(num::parseInteger(val(c.m, "PC")).value_or(0), 0, 999));
        switch (meter) {
            case '3':
                value = 40;
                break;
            case '4':
                value = 60 + std::uniform_int_distribution<int>(0, 39)(c.rng);
                break;
            case '5':
                value = meterRange(std::sqrt(p / 110) * 255);
                break;
            case '6':
                value = 30;
                break;
            case '7':
                value = meterRange(p + 50);
                break;
            default:
                break;
        }
    }
    return strf("RM%c%03d", meter, value);
}

// What a VFO carries besides its frequency: mode, filter width, narrow flag; A's key, B's key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kVfoKeys{{
    {"MD0", "MD1"},
    {"SH0", "SH1"},
    {"NA0", "NA1"},
}};

Answer copyAtoB(Call& c) {
    c.m.freqB = c.m.freqA;
    for (const auto& [a, b] : kVfoKeys) val(c.m, std::string(b)) = val(c.m, std::string(a));
    return std::nullopt;
}
Answer copyBtoA(Call& c) {
    c.m.freqA = c.m.freqB;
    for (const auto& [a, b] : kVfoKeys) val(c.m, std::string(a)) = val(c.m, std::string(b));
    return std::nullopt;
}
Answer swapVfos(Call& c) {
    std::swap(c.m.freqA, c.m.freqB);
    for (const auto& [a, b] : kVfoKeys)
        std::swap(val(c.m, std::string(a)), val(c.m, std::string(b)));
    return std::nullopt;
}

Answer clarClear(Call& c) {
    c.m.clar = 0;
    return std::nullopt;
}
// "CF001": the clarifier's offset, read or written whole.
Answer clarOffset(Call& c) {
    if (c.rest.empty())
        return strf("CF001%c%04lld", c.m.clar < 0 ? '-' : '+',
                    static_cast<long long>(c.m.clar < 0 ? -c.m.clar : c.m.clar));
    if (auto n = num::parseInteger(c.rest)) c.m.clar = std::clamp<int64_t>(*n, -9999, 9999);
    return std::nullopt;
}

// The clarifier reaches ±9999 Hz; beyond that its four digits would spill into the mode field.
Answer clarStep(Call& c) {
    if (auto n = num::parseInteger(c.rest)) {
        int64_t step = std::clamp<int64_t>(*n, -20000, 20000);
        if (c.cmd[1] == 'D') step = -step;
        c.m.clar = std::clamp<int64_t>(c.m.clar + step, -9999, 9999);
    }
    return std::nullopt;
}

void tuneBand(SimModel& m, const Band& b) {
    m.freqA = b.low + 70000;
}

Answer bandSelect(Call& c) {
    const int64_t n = num::parseInteger(c.rest).value_or(0);
    for (const Band& b : kBands) {
        if (b.code != n) continue;
        tuneBand(c.m, b);
        val(c.m, "MD0") = b.low > 9'999'999 ? "2" : "1";  // USB from 30 m up
    }
    return std::nullopt;
}

Answer bandStep(Call& c) {
    size_t cur = 0;
    for (size_t i = 0; i < kHamBands; ++i)
        if (c.m.freqA >= kBands[i].low && c.m.freqA <= kBands[i].high) cur = i;
    const size_t next = c.cmd[1] == 'U' ? (cur + 1) % kHamBands : (cur + kHamBands - 1) % kHamBands;
    tuneBand(c.m, kBands[next]);
    return std::nullopt;
}

Answer cwMemory(Call& c) {
    if (c.cmd.size() == 3) {
        auto it = c.m.v.find(std::string(c.cmd));
        return std::string(c.cmd) + (it == c.m.v.end() ? "" : it->second);
    }
    if (c.cmd.size() >= 4) val(c.m, std::string(c.cmd.substr(0, 3))) = std::string(c.cmd.substr(3));
    return std::nullopt;
}

Answer menu(Call& c) {
    if (c.cmd.size() < 6) return std::nullopt;
    const std::string m(c.cmd.substr(2, 4));
    if (c.cmd.size() > 6) {
        c.m.ex[m] = std::string(c.cmd.substr(6));
        return std::nullopt;
    }
    auto it = c.m.ex.find(m);
    return "EX" + m + (it == c.m.ex.end() ? "000" : it->second);
}

// --- the rule table -------------------------------------------------------------------------
// A row applies when the command begins with `text` and, if `len` is not 0, has exactly `len`
// characters (so an exact match is text with len = its size). The first row that applies wins.
struct Rule {
    std::string_view text;
    size_t len;
    Answer (*run)(Call&);
};

constexpr Rule kRules[] = {
    {"ID", 2, identity},  {"AI0", 3, ignore},       {"AI1", 3, ignore},    {"FA", 2, readFreqA},
    {"FB", 2, readFreqB}, {"FA", 0, writeFreqA},    {"FB", 0, writeFreqB}, {"IF", 2, readInfoA},
    {"OI", 2, readInfoB}, {"SM0", 3, sMeter},       {"RM", 3, txMeter},    {"AB", 2, copyAtoB},
    {"BA", 2, copyBtoA},  {"SV", 2, swapVfos},      {"RC", 2, clarClear},  {"RU", 0, clarStep},
    {"RD", 0, clarStep},  {"CF001", 0, clarOffset}, {"BS", 0, bandSelect}, {"BU0", 3, bandStep},
    {"BD0", 3, bandStep}, {"KY", 0, ignore},        {"PB", 0, ignore},     {"PS", 0, ignore},
    {"ZI", 2, ignore},    {"MX", 0, ignore},        {"KM", 0, cwMemory},   {"EX", 0, menu},
};

// A query of a command family answers its value; a longer command sets it.
Answer generic(SimModel& m, std::string_view cmd) {
    for (std::string_view key : kGenericKeys) {
        if (!cmd.starts_with(key)) continue;
        std::string& value = m.v[std::string(key)];
        if (cmd.size() == key.size()) return std::string(key) + value;
        // The tuner's "start tuning" leaves it simply on.
        value = key == "AC" && cmd.back() == '2' ? "001" : std::string(cmd.substr(key.size()));
        return std::nullopt;
    }
    return "?";
}

}  // namespace

std::string info(const SimModel& m, int64_t freq, std::string_view mode) {
    auto cf = m.v.find("CF000");
    const std::string flags = cf != m.v.end() ? cf->second + "00" : "00";
    return vfoInfoBody(freq, m.clar, flags[0] == '1', flags[1] == '1',
                       mode.empty() ? '0' : mode[0]);
}

std::optional<std::string> command(SimModel& m, std::string_view cmd, double seconds,
                                   std::mt19937_64& rng) {
    for (const Rule& r : kRules) {
        if (!cmd.starts_with(r.text) || (r.len != 0 && cmd.size() != r.len)) continue;
        Call c{m, cmd, cmd.substr(r.text.size()), seconds, rng};
        return r.run(c);
    }
    return generic(m, cmd);
}

}  // namespace tav::sim

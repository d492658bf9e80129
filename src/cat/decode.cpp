/*
 * Turns one reply line into state entries by means of a rule table. Each rule ties a command
 * prefix and a body length to a small decoder, so a line goes through ruleFor() to that decoder,
 * which writes into a fresh StateMap. The search stops at the first rule that fits, so the order
 * of the table is part of its meaning. Nothing is kept between calls: the caller's VfoView
 * supplies the mode and narrow flag that a default width code needs.
 */
#include "cat/decode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cat/settings.h"
#include "util/numbers.h"

namespace tav {

std::optional<long long> parseInt(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return num::parseInteger(s);
}

// Values outside the table are held at its first or last point. Between the points (0, 0) and
// (100, 50), an x of 30 gives 0 + 30 * 50 / 100 = 15.
double interp(std::span<const CalPoint> points, double x) {
    if (x <= points.front().raw) return points.front().value;
    for (size_t i = 1; i < points.size(); ++i) {
        const CalPoint& a = points[i - 1];
        const CalPoint& b = points[i];
        // Raw values that strictly increase keep this divisor above zero.
        if (b.raw >= x) return a.value + (x - a.raw) * (b.value - a.value) / (b.raw - a.raw);
    }
    return points.back().value;
}

namespace {

// Default width indices per mode class: VFO A wide/narrow, VFO B wide/narrow.
struct WidthDefaults {
    int aWide, aNarrow, bWide, bNarrow;
};
constexpr WidthDefaults kSsbDefaults{13, 7, 14, 7};
constexpr WidthDefaults kCwDefaults{17, 10, 16, 10};
constexpr WidthDefaults kOtherDefaults{10, 6, 10, 6};

const WidthDefaults& defaultsFor(std::string_view mode) {
    if (isSsbMode(mode)) return kSsbDefaults;
    if (mode == "CW-U" || mode == "CW-L") return kCwDefaults;
    return kOtherDefaults;
}

}  // namespace

// Only code 0 is replaced: in CW-U it becomes 17, or 10 with narrow on. VFO B has its own wide
// default there, 16.
int widthCode(int code, std::string_view mode, bool narrow) {
    if (code != 0) return code;
    const auto& d = defaultsFor(mode);
    return narrow ? d.aNarrow : d.aWide;
}

int widthCodeB(int code, std::string_view modeB, bool narrowB) {
    if (code != 0) return code;
    const auto& d = defaultsFor(modeB);
    return narrowB ? d.bNarrow : d.bWide;
}

void setNum(StateMap& entries, const std::string& key, std::string_view body) {
    if (auto n = parseInt(body)) entries[key] = *n;
}

namespace {

struct Rule;
using Decoder = void (*)(const Rule&, std::string_view body, std::string_view line, const VfoView&,
                         StateMap&);

// One kind of reply. The length limits count what follows the prefix, and they are what lets a
// decoder index into its body without checking again.
struct Rule {
    std::string_view prefix;
    Decoder fn;
    const char* key = "";
    int minBody = 0;        // body at least this long
    int exactBody = -1;     // or exactly this long
    std::string_view on{};  // flags: the body that means true
    long long mul = 1;      // linear numbers: body x mul + add
    long long add = 0;
};

// For fields where an unreadable number counts as 0 instead of dropping the entry.
long long orZero(std::string_view s) {
    return parseInt(s).value_or(0);
}

void decNum(const Rule& r, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    auto n = parseInt(body);
    long long v = 0;
    // With mul 10 and add 100 a body of "25" gives 350. A result that overflows is dropped like
    // text that is no number, so the state keeps its old value.
    if (!n || __builtin_mul_overflow(*n, r.mul, &v) || __builtin_add_overflow(v, r.add, &v)) return;
    out[r.key] = v;
}

void decFlag(const Rule& r, std::string_view body, std::string_view, const VfoView&,
             StateMap& out) {
    out[r.key] = body == r.on;
}

// The four digits after "EX" name the item and the rest is its value: "EX01011" gives m0101 = "1".
// The value may be empty.
void decMenu(const Rule&, std::string_view, std::string_view line, const VfoView&, StateMap& out) {
    out["m" + std::string(line.substr(2, 4))] = std::string(line.substr(6));
}

// "IF" and "OI": frequency at 5-13, mode character at 21.
void decVfoLine(const Rule& r, std::string_view, std::string_view line, const VfoView&,
                StateMap& out) {
    // The rule's minimum body of 20 makes the line at least 22 characters long, so index 21
    // exists. An unreadable frequency or an unknown mode drops just its own entry.
    bool a = r.prefix == "IF";
    if (auto f = parseInt(line.substr(5, 9))) out[a ? "freqA" : "freqB"] = *f;
    if (auto m = modeName(line[21])) out[a ? "modeA" : "modeB"] = std::string(*m);
}

void decVfo(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    out["vfo"] = body[0] == '1' ? 1LL : 0LL;
}

void decMode(const Rule& r, std::string_view body, std::string_view, const VfoView&,
             StateMap& out) {
    if (auto m = modeName(body[0])) out[r.key] = std::string(*m);
}

void decSMeter(const Rule&, std::string_view body, std::string_view, const VfoView&,
               StateMap& out) {
    if (auto n = parseInt(body))
        out["sDb"] = std::round(interp(kSMeterPoints, static_cast<double>(*n)));
}

void decMeter(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    double r = static_cast<double>(orZero(body.substr(1, 3)));
    // The first character selects the meter and the next three are its raw reading: "RM3128" gives
    // 128 / 255 * 30 = 15.06, stored as 15. SWR and current are rounded at ten times their value,
    // which keeps one decimal.
    switch (body[0]) {
        case '3':
            out["compDb"] = std::round(r / 255 * 30);
            break;
        case '4':
            out["mAlc"] = static_cast<long long>(r);
            break;
        case '5':
            out["poW"] = std::round(interp(kPowerPoints, r));
            break;
        case '6':
            out["swr"] = std::round(interp(kSwrPoints, r) * 10) / 10;
            break;
        case '7':
            out["idA"] = std::round(r / 255 * 25 * 10) / 10;
            break;
        default:
            break;
    }
}

void decWidth(const Rule& r, std::string_view body, std::string_view, const VfoView& v,
              StateMap& out) {
    // The first body character is skipped: "SH0017" has the body "017", hence code 17.
    auto n = parseInt(body.substr(1, 2));
    if (!n) return;
    int code = static_cast<int>(*n);
    bool a = r.prefix == "SH0";
    out[r.key] = static_cast<long long>(a ? widthCode(code, v.mode, v.narrow)
                                          : widthCodeB(code, v.modeB, v.narrowB));
}

void decShift(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    // The sign stands second, after a character that is not looked at: "IS01-0400" gives -400.
    long long mag = orZero(body.substr(2, 4));
    out["shift"] = body[1] == '-' ? -mag : mag;
}

void decAgc(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    // Answers of 5 and above fold to 4, the highest value the agc setting can send.
    if (auto n = parseInt(body)) out["agc"] = *n >= 5 ? 4LL : *n;
}

void decTuner(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    // Only a last digit of 0 means off, so "AC001" and "AC003" both read as on.
    out["tuner"] = body[2] != '0';
}

void decSplit(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    out["split"] = body != "0";
}

void decClarFlags(const Rule&, std::string_view body, std::string_view, const VfoView&,
                  StateMap& out) {
    out["clarRx"] = body[0] == '1';
    out["clarTx"] = body[1] == '1';
}

void decClarOffset(const Rule&, std::string_view body, std::string_view, const VfoView&,
                   StateMap& out) {
    // "CF001-0150" gives -150. Unlike in decShift(), an unreadable number makes no entry.
    auto n = parseInt(body.substr(1, 4));
    if (!n) return;
    out["clarOffset"] = body[0] == '-' ? -*n : *n;
}

void decText(const Rule& r, std::string_view body, std::string_view, const VfoView&,
             StateMap& out) {
    out[r.key] = std::string(body);
}

void decCwMem(const Rule&, std::string_view body, std::string_view, const VfoView&, StateMap& out) {
    // Numbers outside 1 to 5 make no entry. "KM3CQ  " gives cwMem3 = "CQ", and an all-blank memory
    // gives an empty text, so that clearing it shows in the state.
    if (body[0] < '1' || body[0] > '5') return;
    std::string text(body.substr(1));
    auto b = text.find_first_not_of(' ');
    auto e = text.find_last_not_of(' ');
    out[std::string("cwMem") + body[0]] = b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

// Replies that do not fit a kSettings row.
constexpr Rule kOwnRules[] = {
    {.prefix = "EX010114", .fn = decText, .key = "modSrc", .minBody = 1},
    {.prefix = "EX040202", .fn = decText, .key = "scopeCtr", .exactBody = 1},
    {.prefix = "EX", .fn = decMenu, .minBody = 4},
    {.prefix = "IF", .fn = decVfoLine, .minBody = 20},
    {.prefix = "OI", .fn = decVfoLine, .minBody = 20},
    {.prefix = "VS", .fn = decVfo, .minBody = 1},
    {.prefix = "FA", .fn = decNum, .key = "freqA"},
    {.prefix = "FB", .fn = decNum, .key = "freqB"},
    {.prefix = "MD0", .fn = decMode, .key = "modeA", .exactBody = 1},
    {.prefix = "MD1", .fn = decMode, .key = "modeB", .exactBody = 1},
    {.prefix = "SM0", .fn = decSMeter},
    {.prefix = "RM", .fn = decMeter, .minBody = 4},
    {.prefix = "SH0", .fn = decWidth, .key = "widthIdx", .exactBody = 3},
    {.prefix = "NA0", .fn = decFlag, .key = "narrow", .on = "1"},
    {.prefix = "SH1", .fn = decWidth, .key = "widthIdxB", .exactBody = 3},
    {.prefix = "NA1", .fn = decFlag, .key = "narrowB", .on = "1"},
    {.prefix = "IS0", .fn = decShift, .exactBody = 6},
    {.prefix = "GT0", .fn = decAgc},
    {.prefix = "AC", .fn = decTuner, .exactBody = 3},
    {.prefix = "ST", .fn = decSplit},
    {.prefix = "CF000", .fn = decClarFlags, .minBody = 2},
    {.prefix = "CF001", .fn = decClarOffset, .minBody = 5},
    {.prefix = "TX", .fn = decNum, .key = "tx"},
    {.prefix = "ID", .fn = decText, .key = "radioId"},
    {.prefix = "KM", .fn = decCwMem, .minBody = 1},
};

// The key is handed on as a C string, so the text behind s.key must end with a null character.
constexpr Rule ruleOf(const Setting& s) {
    if (s.reply == ReplyKind::Flag)
        return {.prefix = s.prefix(), .fn = decFlag, .key = s.key.data(), .on = s.on};
    return {.prefix = s.prefix(), .fn = decNum, .key = s.key.data(), .mul = s.mul, .add = s.add};
}

// Tried in order; the first rule whose prefix and body length fit decodes the line.
constexpr auto kRules = [] {
    // The hand-written rules are placed first and therefore win over a kSettings row that fits the
    // same line.
    std::array<Rule, std::size(kOwnRules) + kSettings.size()> all{};
    auto end = std::ranges::copy(kOwnRules, all.begin()).out;
    std::ranges::transform(kSettings, end, ruleOf);
    return all;
}();

const Rule* ruleFor(std::string_view line) {
    for (const Rule& r : kRules) {
        if (!line.starts_with(r.prefix)) continue;
        auto n = static_cast<int>(line.size() - r.prefix.size());
        // A wrong length does not end the search: "EX04020211" is too long for scopeCtr and falls
        // through to the general "EX" rule, as m0402 = "0211".
        if (n < r.minBody || (r.exactBody >= 0 && n != r.exactBody)) continue;
        return &r;
    }
    return nullptr;
}

}  // namespace

// Of all the decoders, decWidth() alone reads the VfoView.
StateMap decodeReply(std::string_view line, const VfoView& vfo) {
    StateMap out;
    if (const Rule* r = ruleFor(line)) r->fn(*r, line.substr(r->prefix.size()), line, vfo, out);
    return out;
}

// Uses the same search as decodeReply(), so the two agree on which rule takes a line.
std::optional<std::string_view> replyPrefix(std::string_view line) {
    if (const Rule* r = ruleFor(line)) return r->prefix;
    return std::nullopt;
}

}  // namespace tav

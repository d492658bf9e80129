#include "rigctl/commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cat/tables.h"
#include "rigctl/modes.h"
#include "rigctl/state_read.h"
#include "util/numbers.h"
#include "util/strf.h"
#include "util/text.h"

namespace tav::rigctl {

namespace {

using Args = std::span<const std::string_view>;

std::string rprt(int code) {
    return strf("RPRT %d\n", code);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Which VFO a request addresses.
enum class Target { InUse, A, B, Other };

struct VfoToken {
    std::string_view name;
    Target target;
};

// Hamlib clients in VFO mode name the VFO before the arguments.
constexpr std::array<VfoToken, 10> kVfoTokens{{
    {"VFOA", Target::A},
    {"VFOB", Target::B},
    {"currVFO", Target::InUse},
    {"VFO", Target::InUse},
    {"Main", Target::A},
    {"Sub", Target::B},
    {"MainA", Target::A},
    {"SubA", Target::B},
    {"TX", Target::InUse},
    {"RX", Target::InUse},
}};

// The VFO a set_vfo name means, letter case aside; nothing for a name no client sends.
std::optional<Target> vfoNamed(std::string_view name) {
    for (const auto& t : kVfoTokens) {
        if (equalNoCase(t.name, name)) return t.target;
    }
    return std::nullopt;
}

// Strips a leading VFO token from `args`; returns the VFO it names (`fallback` without one).
Target takeVfo(Args& args, Target fallback) {
    if (args.empty()) return fallback;
    for (const auto& t : kVfoTokens) {
        if (t.name == args.front()) {
            args = args.subspan(1);
            return fallback == Target::Other ? Target::Other : t.target;
        }
    }
    return fallback;
}

// true for VFO B once the in-use and other-VFO cases are resolved against the state.
bool isB(Target t, const StateMap& st) {
    switch (t) {
        case Target::A:
            return false;
        case Target::B:
            return true;
        case Target::Other:
            return !onB(st);
        case Target::InUse:
            break;
    }
    return onB(st);
}

// A decimal number, exponent allowed, truncated to whole units; none for text that does not
// parse or is not finite (a NaN or infinite frequency has no integer value).
std::optional<int64_t> parseHz(std::string_view s) {
    const auto d = num::parseReal(s);
    if (!d) return std::nullopt;
    return num::fromReal(*d, num::Rounding::TowardZero);
}

// A decimal integer, or 0 when the text is not one.
int64_t intOrZero(std::string_view s) {
    return num::parseInteger(s).value_or(0);
}

std::string modeReply(const Json& radioMode) {
    HamlibMode m = toHamlib(radioMode);
    return strf("%.*s\n%d\n", static_cast<int>(m.name.size()), m.name.data(), m.passband);
}

// --- the commands ---

std::string getFreq(RigAccess& rig, Args args, Target fallback) {
    Target t = takeVfo(args, fallback);
    StateMap st = rig.snapshot();
    return strf("%lld\n", static_cast<long long>(numOf(st, isB(t, st) ? "freqB" : "freqA")));
}

std::string setFreq(RigAccess& rig, Args args, Target fallback) {
    Target t = takeVfo(args, fallback);
    if (args.empty()) return rprt(-1);
    auto hz = parseHz(args.back());
    if (!hz) return rprt(-1);
    StateMap st;
    if (t == Target::InUse || t == Target::Other) st = rig.snapshot();
    rig.set(isB(t, st) ? "freqB" : "freqA", Json(*hz));
    return rprt(0);
}

std::string getMode(RigAccess& rig, Args args, Target fallback) {
    Target t = takeVfo(args, fallback);
    StateMap st = rig.snapshot();
    return modeReply(valueOf(st, isB(t, st) ? "modeB" : "modeA"));
}

std::string setMode(RigAccess& rig, Args args, Target fallback) {
    Target t = takeVfo(args, fallback);
    if (args.empty()) return rprt(-1);
    Json mode = fromHamlib(args.front());
    if (t == Target::InUse) {
        // the engine picks the VFO in use itself
        rig.set("modeSet", mode);
    } else {
        StateMap st;
        if (t == Target::Other) st = rig.snapshot();
        rig.set(isB(t, st) ? "modeB" : "modeA", mode);
    }
    return rprt(0);
}

// --- levels and functions ---

// How a Hamlib level reads the state: the units are Hamlib's (what its FT-710 backend answers
// for the same radio), the state's are the page's.
enum class Scale {
    Fraction,  // a real 0..1: the state number over `full`
    Number,    // the state number itself (Hz, dB, WPM, watts, a ratio)
    Steps,     // the state number indexes `steps`, Hamlib's values (dB, AGC kinds)
    SMeterRaw  // the radio's own S-meter reading, from the calibrated level
};

struct Level {
    std::string_view name;  // Hamlib's
    int bit;                // in Hamlib's level mask
    const char* key;        // the state's
    Scale scale;
    bool real;        // Hamlib sends and reads it as a real number
    double full = 1;  // Fraction: the state number that reads 1.0
    std::span<const int> steps{};
    bool settable = true;
    // A transmit meter keeps its last reading in the state; in receive it reads this.
    std::optional<double> idle{};
};

constexpr std::array kPreampDb{0, 10, 20};
constexpr std::array kAttDb{0, 6, 12, 18};
// The radio's AGC setting (off, fast, mid, slow, auto) as Hamlib's agc_level_e.
constexpr std::array kAgcKinds{0, 2, 5, 3, 6};

const std::array<Level, 23> kLevels{{
    {"PREAMP", 0, "preamp", Scale::Steps, false, 1, kPreampDb},
    {"ATT", 1, "att", Scale::Steps, false, 1, kAttDb},
    {"AF", 3, "af", Scale::Fraction, true, 255},
    {"RF", 4, "rf", Scale::Fraction, true, 255},
    {"SQL", 5, "sql", Scale::Fraction, true, 100},
    {"IF", 6, "shift", Scale::Number, false},
    {"NR", 8, "dnrLevel", Scale::Fraction, true, 15},
    {"CWPITCH", 11, "keyPitch", Scale::Number, false},
    {"RFPOWER", 12, "power", Scale::Fraction, true, 100},
    {"MICGAIN", 13, "mic", Scale::Fraction, true, 100},
    {"KEYSPD", 14, "keySpeed", Scale::Number, false},
    {"NOTCHF", 15, "notchFreq", Scale::Number, false},
    {"COMP", 16, "procLevel", Scale::Fraction, true, 100},
    {"AGC", 17, "agc", Scale::Steps, false, 1, kAgcKinds},
    {"VOXGAIN", 21, "voxGain", Scale::Fraction, true, 100},
    {"RAWSTR", 26, "sDb", Scale::SMeterRaw, false, 1, {}, false},
    {"SWR", 28, "swr", Scale::Number, true, 1, {}, false, 1.0},
    // Hamlib's FT-710 backend reads the ALC meter's 64 as full scale.
    {"ALC", 29, "mAlc", Scale::Fraction, true, 64, {}, false, 0.0},
    {"STRENGTH", 30, "sDb", Scale::Number, false, 1, {}, false},
    {"RFPOWER_METER", 32, "poW", Scale::Fraction, true, 100, {}, false, 0.0},
    {"MONITOR_GAIN", 37, "monLevel", Scale::Fraction, true, 100},
    {"NB", 38, "nbLevel", Scale::Fraction, true, 10},
    {"RFPOWER_METER_WATTS", 39, "poW", Scale::Number, true, 1, {}, false, 0.0},
}};

struct Func {
    std::string_view name;  // Hamlib's
    int bit;                // in Hamlib's function mask
    const char* key;        // the state's on/off setting
};

const std::array<Func, 11> kFuncs{{
    {"NB", 1, "nb"},
    {"COMP", 2, "proc"},
    {"VOX", 3, "vox"},
    {"FBKIN", 7, "breakIn"},
    {"ANF", 8, "dnf"},
    {"NR", 9, "dnr"},
    {"APF", 11, "apf"},
    {"MON", 12, "monitor"},
    {"MN", 13, "notch"},
    {"LOCK", 16, "lock"},
    {"TUNER", 30, "tuner"},
}};

template <class Row, size_t N>
const Row* named(const std::array<Row, N>& rows, std::string_view name) {
    for (const Row& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

// Hamlib's names for the rows, each followed by a space, as rigctld lists them.
template <class Row, size_t N>
std::string namesOf(const std::array<Row, N>& rows, bool (*keep)(const Row&)) {
    std::string out;
    for (const Row& r : rows)
        if (keep(r)) out += std::string(r.name) + " ";
    return out + "\n";
}

template <class Row, size_t N>
uint64_t maskOf(const std::array<Row, N>& rows, bool (*keep)(const Row&)) {
    uint64_t mask = 0;
    for (const Row& r : rows)
        if (keep(r)) mask |= uint64_t{1} << r.bit;
    return mask;
}

bool anyLevel(const Level&) {
    return true;
}
bool settableLevel(const Level& l) {
    return l.settable;
}
bool anyFunc(const Func&) {
    return true;
}

double levelValue(const Level& l, const StateMap& st) {
    if (l.idle && numOf(st, "tx") == 0) return *l.idle;
    const Json& v = valueOf(st, l.key);
    const double x = v.is_number() ? v.get<double>() : 0;
    switch (l.scale) {
        case Scale::Fraction:
            return std::clamp(x / l.full, 0.0, 1.0);
        case Scale::Steps: {
            const auto i = numOf(st, l.key);
            return i >= 0 && static_cast<size_t>(i) < l.steps.size()
                       ? l.steps[static_cast<size_t>(i)]
                       : 0;
        }
        case Scale::SMeterRaw:
            return v.is_number() ? rawReading(kSMeterPoints, x) : 0;
        case Scale::Number:
            break;
    }
    return x;
}

// The setting for a value in Hamlib's units; nothing for a value the row cannot take.
std::optional<Json> levelSetting(const Level& l, double x) {
    switch (l.scale) {
        case Scale::Fraction:
            return Json(num::fromReal(x * l.full, num::Rounding::Nearest));
        case Scale::Steps:
            for (size_t i = 0; i < l.steps.size(); ++i)
                if (l.steps[i] == num::fromReal(x, num::Rounding::Nearest))
                    return Json(static_cast<long long>(i));
            return std::nullopt;
        case Scale::Number:
            return Json(num::fromReal(x, num::Rounding::Nearest));
        case Scale::SMeterRaw:
            break;
    }
    return std::nullopt;
}

// The row a level or function command names, after any VFO token. Nothing, with the reply in
// `out`, for "?" (the rows `listed` keeps), a missing name, or an unknown one (`unknown`).
template <class Row, size_t N>
const Row* rowFor(Args& a, const std::array<Row, N>& rows, bool (*listed)(const Row&), int unknown,
                  std::string& out) {
    takeVfo(a, Target::InUse);
    const Row* row = a.empty() ? nullptr : named(rows, a.front());
    if (a.empty())
        out = rprt(-1);
    else if (a.front() == "?")
        out = namesOf(rows, listed);
    else if (!row || !listed(*row))
        out = rprt(unknown);
    return out.empty() ? row : nullptr;
}

std::string getLevel(RigAccess& rig, Args a) {
    std::string out;
    const Level* l = rowFor(a, kLevels, anyLevel, -1, out);
    if (!l) return out;
    const double x = levelValue(*l, rig.snapshot());
    if (l->real) return strf("%f\n", x);
    return strf("%lld\n", num::fromReal(x, num::Rounding::Nearest));
}

std::string setLevel(RigAccess& rig, Args a) {
    std::string out;
    const Level* l = rowFor(a, kLevels, settableLevel, -11, out);
    if (!l) return out;
    const auto x = a.size() < 2 ? std::nullopt : num::parseReal(a[1]);
    auto value = x ? levelSetting(*l, *x) : std::nullopt;
    if (!value) return rprt(-1);
    rig.set(l->key, *value);
    return rprt(0);
}

std::string getFunc(RigAccess& rig, Args a) {
    std::string out;
    const Func* f = rowFor(a, kFuncs, anyFunc, -1, out);
    if (!f) return out;
    return flagOn(rig.snapshot(), f->key) ? "1\n" : "0\n";
}

std::string setFunc(RigAccess& rig, Args a) {
    std::string out;
    const Func* f = rowFor(a, kFuncs, anyFunc, -11, out);
    if (!f) return out;
    const auto on = a.size() < 2 ? std::nullopt : num::parseInteger(a[1]);
    if (!on) return rprt(-1);
    rig.set(f->key, Json(*on != 0 ? 1 : 0));
    return rprt(0);
}

// What rigctld's "dump_state" says of the radio (protocol 0, as Hamlib's network model reads
// it): ranges, steps, filters, then the preamplifier and attenuator steps and what levels and
// functions the clients may ask for.
std::string capabilityBlock() {
    auto dbList = [](std::span<const int> steps) {
        std::string out;
        for (int db : steps.subspan(1)) out += (out.empty() ? "" : " ") + std::to_string(db);
        return out + "\n";
    };
    return "0\n2\n1\n"
           "30000 56000000 0xffffffff -1 -1 0x3 0x0\n"
           "0 0 0 0 0 0 0\n"
           "1800000 54000000 0xffffffff 5000 100000 0x3 0x0\n"
           "0 0 0 0 0 0 0\n"
           "0xffffffff 1\n"
           "0 0\n"
           "0xffffffff 2700\n"
           "0xffffffff 500\n"
           "0 0\n"
           "0\n0\n0\n0\n" +
           dbList(kPreampDb) + dbList(kAttDb) +
           strf("0x%llx\n0x%llx\n0x%llx\n0x%llx\n0x0\n0x0\n",
                static_cast<unsigned long long>(maskOf(kFuncs, anyFunc)),
                static_cast<unsigned long long>(maskOf(kFuncs, anyFunc)),
                static_cast<unsigned long long>(maskOf(kLevels, anyLevel)),
                static_cast<unsigned long long>(maskOf(kLevels, settableLevel)));
}

const std::string& capabilityText() {
    static const std::string text = capabilityBlock();
    return text;
}

struct Command {
    std::string_view shortName;  // empty when there is none
    std::string_view longName;
    std::string (*run)(RigAccess& rig, Args args);
};

const std::array<Command, 25> kCommands{{
    {"f", "get_freq", [](RigAccess& rig, Args a) { return getFreq(rig, a, Target::InUse); }},
    {"F", "set_freq", [](RigAccess& rig, Args a) { return setFreq(rig, a, Target::InUse); }},
    {"m", "get_mode", [](RigAccess& rig, Args a) { return getMode(rig, a, Target::InUse); }},
    {"M", "set_mode", [](RigAccess& rig, Args a) { return setMode(rig, a, Target::InUse); }},
    {"i", "get_split_freq", [](RigAccess& rig, Args a) { return getFreq(rig, a, Target::Other); }},
    {"I", "set_split_freq", [](RigAccess& rig, Args a) { return setFreq(rig, a, Target::Other); }},
    {"x", "get_split_mode", [](RigAccess& rig, Args a) { return getMode(rig, a, Target::Other); }},
    {"X", "set_split_mode", [](RigAccess& rig, Args a) { return setMode(rig, a, Target::Other); }},
    {"v", "get_vfo",
     [](RigAccess& rig, Args) { return std::string(onB(rig.snapshot()) ? "VFOB\n" : "VFOA\n"); }},
    {"V", "set_vfo",
     [](RigAccess& rig, Args a) {
         if (a.empty()) return rprt(0);
         const auto target = vfoNamed(a.front());
         if (!target) return rprt(-1);
         // currVFO, TX and RX name the VFO in use: nothing to change.
         if (*target != Target::InUse) rig.set("vfo", Json(*target == Target::B ? 1 : 0));
         return rprt(0);
     }},
    {"t", "get_ptt",
     [](RigAccess& rig, Args) {
         return strf("%lld\n", static_cast<long long>(numOf(rig.snapshot(), "tx")));
     }},
    {"T", "set_ptt",
     [](RigAccess& rig, Args a) {
         takeVfo(a, Target::InUse);
         if (a.empty()) return rprt(-1);
         rig.set("tx", Json(intOrZero(a.back())));
         return rprt(0);
     }},
    // As Hamlib's FT-710 backend and rigctld answer: the transmit VFO is A without split.
    {"s", "get_split_vfo",
     [](RigAccess& rig, Args) {
         return std::string(splitOn(rig.snapshot()) ? "1\nVFOB\n" : "0\nVFOA\n");
     }},
    {"S", "set_split_vfo",
     [](RigAccess& rig, Args a) {
         takeVfo(a, Target::InUse);
         if (!a.empty()) rig.set("split", Json(intOrZero(a.front())));
         return rprt(0);
     }},
    {"", "get_trn", [](RigAccess&, Args) { return std::string("OFF\n"); }},
    {"", "get_powerstat", [](RigAccess&, Args) { return std::string("1\n"); }},
    {"", "set_powerstat", [](RigAccess&, Args) { return rprt(0); }},
    {"", "chk_vfo", [](RigAccess&, Args) { return std::string("CHKVFO 0\n"); }},
    {"l", "get_level", getLevel},
    {"L", "set_level", setLevel},
    {"u", "get_func", getFunc},
    {"U", "set_func", setFunc},
    {"1", "dump_state", [](RigAccess&, Args) { return capabilityText(); }},
    // Hamlib 4.5 asks for the lock mode before every mode change and silently drops the
    // change when the answer is an error.
    {"", "get_lock_mode", [](RigAccess&, Args) { return std::string("0\n"); }},
    {"", "set_lock_mode", [](RigAccess&, Args) { return rprt(0); }},
}};

// The VFOs a get_vfo_info or get_vfo_list client may name.
constexpr std::string_view kVfoList = "VFOA VFOB";

// Several values of one VFO at once, as rigctld 4.5 writes them: frequency, mode, width,
// split, satellite mode; in the extended form each under its name, the VFO echoed.
std::string vfoInfo(RigAccess& rig, Args a, bool extended) {
    if (a.empty()) return rprt(-1);
    if (a.front() == "?") return std::string(kVfoList) + "\n";
    const auto target = vfoNamed(a.front());
    if (!target) return rprt(-1);
    const StateMap st = rig.snapshot();
    const bool b = isB(*target, st);
    const HamlibMode m = toHamlib(valueOf(st, b ? "modeB" : "modeA"));
    const auto hz = static_cast<long long>(numOf(st, b ? "freqB" : "freqA"));
    const int mn = static_cast<int>(m.name.size());
    const int split = splitOn(st) ? 1 : 0;
    if (!extended) return strf("%lld\n%.*s\n%d\n%d\n0\n", hz, mn, m.name.data(), m.passband, split);
    const int vn = static_cast<int>(a.front().size());
    return strf(
        "get_vfo_info: %.*s\nFreq: %lld\nMode: %.*s\nWidth: %d\nSplit: %d\nSatMode: 0\n"
        "RPRT 0\n",
        vn, a.front().data(), hz, mn, m.name.data(), m.passband, split);
}

std::string vfoList(RigAccess&, Args, bool extended) {
    const int n = static_cast<int>(kVfoList.size());
    return extended ? strf("get_vfo_list:\nVFOs: %.*s\nRPRT 0\n", n, kVfoList.data())
                    : strf("%.*s\n", n, kVfoList.data());
}

// Commands that also answer in rigctld's extended form, asked for with a leading "+".
struct InfoCommand {
    std::string_view longName;
    std::string (*run)(RigAccess& rig, Args args, bool extended);
};

constexpr std::array<InfoCommand, 2> kInfoCommands{{
    {"get_vfo_info", vfoInfo},
    {"get_vfo_list", vfoList},
}};

}  // namespace

Reply handle(RigAccess& rig, std::string_view line) {
    const bool extended = !line.empty() && line.front() == '+';
    if (extended) line.remove_prefix(1);
    if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
    auto f = fields(line);
    if (f.empty()) return extended ? Reply{rprt(-11), false} : Reply{};
    std::string_view cmd = f.front();
    Args args(f.data() + 1, f.size() - 1);
    for (const auto& c : kInfoCommands)
        if (cmd == c.longName) return {c.run(rig, args, extended), false};
    // The other commands have no extended form.
    if (extended) return {rprt(-11), false};
    if (cmd == "q" || cmd == "quit") return {"", true};
    for (const auto& c : kCommands)
        if (cmd == c.longName || (!c.shortName.empty() && cmd == c.shortName))
            return {c.run(rig, args), false};
    return {rprt(-11), false};
}

std::string_view capabilities() {
    return capabilityText();
}

}  // namespace tav::rigctl

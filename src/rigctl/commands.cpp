#include "rigctl/commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rigctl/modes.h"
#include "rigctl/state_read.h"
#include "util/numbers.h"
#include "util/strf.h"
#include "util/text.h"

namespace tav::rigctl {

namespace {

using Args = std::span<const std::string_view>;

constexpr std::string_view kCapabilityBlock =
    "0\n"
    "2\n"
    "1\n"
    "30000 56000000 0xffffffff -1 -1 0x3 0x0\n"
    "0 0 0 0 0 0 0\n"
    "1800000 54000000 0xffffffff 5000 100000 0x3 0x0\n"
    "0 0 0 0 0 0 0\n"
    "0xffffffff 1\n"
    "0 0\n"
    "0xffffffff 2700\n"
    "0xffffffff 500\n"
    "0 0\n"
    "0\n0\n0\n0\n0\n0\n"
    "0x0\n0x0\n0x0\n0x0\n0x0\n0x0\n";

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

struct Command {
    std::string_view shortName;  // empty when there is none
    std::string_view longName;
    std::string (*run)(RigAccess& rig, Args args);
};

const std::array<Command, 21> kCommands{{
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
    {"s", "get_split_vfo",
     [](RigAccess& rig, Args) { return strf("%d\nVFOB\n", splitOn(rig.snapshot()) ? 1 : 0); }},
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
    {"1", "dump_state", [](RigAccess&, Args) { return std::string(kCapabilityBlock); }},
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
    return kCapabilityBlock;
}

}  // namespace tav::rigctl

#include "flrig/methods.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "cat/tables.h"
#include "rigctl/modes.h"
#include "rigctl/state_read.h"
#include "util/numbers.h"

namespace tav::flrig {

namespace {

using rigctl::numOf;
using rigctl::onB;
using rigctl::RigAccess;
using rigctl::valueOf;
using Params = std::vector<Json>;

constexpr std::string_view kVersion = "2.0.0";  // the flrig version whose interface this follows
constexpr std::string_view kXcvr = "FT-710";

Outcome ok(Json v) {
    return {std::move(v)};
}

// What flrig's setters answer: an empty value.
Outcome done() {
    return ok("");
}

Outcome bad(const char* why) {
    return {Json(why), true, kBadParams};
}

// A number parameter: XML-RPC numbers, booleans, or text holding a number (Hamlib sends some
// values untyped, which makes them strings).
std::optional<double> numberAt(const Params& p, size_t i) {
    if (i >= p.size()) return std::nullopt;
    const Json& v = p[i];
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) return num::parseReal(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<long long> wholeAt(const Params& p, size_t i) {
    auto d = numberAt(p, i);
    if (!d) return std::nullopt;
    return num::fromReal(*d, num::Rounding::TowardZero);
}

const std::string* textAt(const Params& p, size_t i) {
    if (i >= p.size() || !p[i].is_string()) return nullptr;
    return &p[i].get_ref<const std::string&>();
}

std::string modeOf(const StateMap& st, bool b) {
    const Json& m = valueOf(st, b ? "modeB" : "modeA");
    return m.is_string() ? m.get<std::string>() : std::string(rigctl::toHamlib(m).name);
}

// A radio mode name from a client: the radio's own names (those get_modes lists), or Hamlib's
// where the rigctl table knows them.
std::optional<std::string> radioMode(const Params& p) {
    const std::string* s = textAt(p, 0);
    if (!s) return std::nullopt;
    for (const auto& m : kModeNames)
        if (m.name == *s) return *s;
    if (auto r = rigctl::knownFromHamlib(*s)) return std::string(*r);
    return std::nullopt;
}

// The radio's width steps for a mode, entry 0 being its default; empty for the AM and FM
// modes, whose width is fixed.
std::span<const int> widthSteps(std::string_view mode) {
    if (isSsbMode(mode)) return kWidthsSsb;
    if (mode.starts_with("AM") || mode.find("FM") != std::string_view::npos) return {};
    return kWidthsNarrow;
}

int widthHz(const StateMap& st, bool b) {
    const std::string mode = modeOf(st, b);
    const auto steps = widthSteps(mode);
    const auto idx = numOf(st, b ? "widthIdxB" : "widthIdx");
    if (idx <= 0 || static_cast<size_t>(idx) >= steps.size())
        return rigctl::toHamlib(Json(mode)).passband;
    return steps[static_cast<size_t>(idx)];
}

// flrig's pair: the width, and an upper edge this radio does not have.
Json widthPair(const StateMap& st, bool b) {
    return Json::array({std::to_string(widthHz(st, b)), ""});
}

// The width step nearest above `hz` (the widest when none is); nothing for a fixed-width mode.
std::optional<int> stepFor(std::string_view mode, long long hz) {
    const auto steps = widthSteps(mode);
    if (steps.size() < 2) return std::nullopt;
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i] >= hz) return static_cast<int>(i);
    return static_cast<int>(steps.size() - 1);
}

Outcome setWidth(RigAccess& rig, const Params& p, std::optional<bool> vfoB) {
    const auto hz = wholeAt(p, 0);
    if (!hz) return bad("largeur attendue (Hz)");
    const StateMap st = rig.snapshot();
    const bool b = vfoB.value_or(onB(st));
    if (auto idx = stepFor(modeOf(st, b), *hz)) rig.set(b ? "widthIdxB" : "widthIdx", Json(*idx));
    return done();
}

Outcome setFreq(RigAccess& rig, const Params& p, std::optional<bool> vfoB) {
    const auto hz = wholeAt(p, 0);
    if (!hz) return bad("fréquence attendue (Hz)");
    const bool b = vfoB ? *vfoB : onB(rig.snapshot());
    rig.set(b ? "freqB" : "freqA", Json(*hz));
    return done();
}

Outcome setMode(RigAccess& rig, const Params& p, const char* key) {
    auto mode = radioMode(p);
    if (!mode) return bad("mode inconnu de la radio");
    rig.set(key, Json(*mode));
    return done();
}

// PTT and split: any number but 0 is on.
Outcome setSwitch(RigAccess& rig, const Params& p, const char* key) {
    const auto on = wholeAt(p, 0);
    if (!on) return bad("0 ou 1 attendu");
    rig.set(key, Json(*on != 0 ? 1 : 0));
    return done();
}

Outcome freqOf(RigAccess& rig, std::optional<bool> vfoB) {
    const StateMap st = rig.snapshot();
    const bool b = vfoB.value_or(onB(st));
    return ok(std::to_string(numOf(st, b ? "freqB" : "freqA")));
}

Outcome modeReply(RigAccess& rig, std::optional<bool> vfoB) {
    const StateMap st = rig.snapshot();
    return ok(modeOf(st, vfoB.value_or(onB(st))));
}

Outcome widthReply(RigAccess& rig, std::optional<bool> vfoB) {
    const StateMap st = rig.snapshot();
    return ok(widthPair(st, vfoB.value_or(onB(st))));
}

// Hamlib turns flrig's SWR meter (0 to 100) back into a ratio with these points.
struct SwrPoint {
    double swr;
    double meter;
};
constexpr std::array<SwrPoint, 6> kSwrMeter{{
    {1.0, 0},
    {1.5, 10.5},
    {2.0, 23},
    {2.5, 35},
    {3.0, 48},
    {10.0, 100},
}};

double swrOf(const StateMap& st) {
    const Json& v = valueOf(st, "swr");
    return v.is_number() ? v.get<double>() : 1.0;
}

int swrMeter(double swr) {
    if (swr <= kSwrMeter.front().swr) return 0;
    for (size_t i = 1; i < kSwrMeter.size(); ++i) {
        const auto& lo = kSwrMeter[i - 1];
        const auto& hi = kSwrMeter[i];
        if (swr <= hi.swr)
            return static_cast<int>(
                lo.meter + (swr - lo.swr) / (hi.swr - lo.swr) * (hi.meter - lo.meter) + 0.5);
    }
    return 100;
}

std::string infoText(const StateMap& st) {
    const bool b = onB(st);
    std::string out = "R:" + std::string(kXcvr) + "\n";
    out += numOf(st, "tx") != 0 ? "T:X\n" : "T:R\n";
    out += (b ? "FB:" : "FA:") + std::to_string(numOf(st, b ? "freqB" : "freqA")) + "\n";
    out += "M:" + modeOf(st, b) + "\n";
    out += "L:" + std::to_string(widthHz(st, b)) + "\nU:\n";
    return out;
}

struct Method {
    std::string_view name;
    Outcome (*run)(RigAccess& rig, const Params& p);
};

constexpr std::optional<bool> kInUse;

const Method kMethods[] = {
    {"main.get_version", [](RigAccess&, const Params&) { return ok(std::string(kVersion)); }},
    {"main.set_frequency", [](RigAccess& r, const Params& p) { return setFreq(r, p, kInUse); }},
    {"rig.get_xcvr", [](RigAccess&, const Params&) { return ok(std::string(kXcvr)); }},
    {"rig.get_info", [](RigAccess& r, const Params&) { return ok(infoText(r.snapshot())); }},
    {"rig.get_vfo", [](RigAccess& r, const Params&) { return freqOf(r, kInUse); }},
    {"rig.set_vfo", [](RigAccess& r, const Params& p) { return setFreq(r, p, kInUse); }},
    {"rig.set_frequency", [](RigAccess& r, const Params& p) { return setFreq(r, p, kInUse); }},
    {"rig.get_vfoA", [](RigAccess& r, const Params&) { return freqOf(r, false); }},
    {"rig.get_vfoB", [](RigAccess& r, const Params&) { return freqOf(r, true); }},
    {"rig.set_vfoA", [](RigAccess& r, const Params& p) { return setFreq(r, p, false); }},
    {"rig.set_vfoB", [](RigAccess& r, const Params& p) { return setFreq(r, p, true); }},
    // The "verify" forms wait in flrig until the radio has the frequency; the engine's hold
    // gives the same answer to the next read.
    {"rig.set_verify_vfoA", [](RigAccess& r, const Params& p) { return setFreq(r, p, false); }},
    {"rig.set_verify_vfoB", [](RigAccess& r, const Params& p) { return setFreq(r, p, true); }},
    {"rig.get_AB", [](RigAccess& r, const Params&) { return ok(onB(r.snapshot()) ? "B" : "A"); }},
    {"rig.set_AB",
     [](RigAccess& r, const Params& p) {
         const std::string* s = textAt(p, 0);
         if (!s || (*s != "A" && *s != "B")) return bad("A ou B attendu");
         r.set("vfo", Json(*s == "B" ? 1 : 0));
         return done();
     }},
    {"rig.get_mode", [](RigAccess& r, const Params&) { return modeReply(r, kInUse); }},
    {"rig.get_modeA", [](RigAccess& r, const Params&) { return modeReply(r, false); }},
    {"rig.get_modeB", [](RigAccess& r, const Params&) { return modeReply(r, true); }},
    // the engine puts "modeSet" on the VFO in use itself
    {"rig.set_mode", [](RigAccess& r, const Params& p) { return setMode(r, p, "modeSet"); }},
    {"rig.set_modeA", [](RigAccess& r, const Params& p) { return setMode(r, p, "modeA"); }},
    {"rig.set_modeB", [](RigAccess& r, const Params& p) { return setMode(r, p, "modeB"); }},
    {"rig.get_modes",
     [](RigAccess&, const Params&) {
         Json names = Json::array();
         for (const auto& m : kModeNames) names.push_back(std::string(m.name));
         return ok(std::move(names));
     }},
    {"rig.get_bw", [](RigAccess& r, const Params&) { return widthReply(r, kInUse); }},
    {"rig.get_bwA", [](RigAccess& r, const Params&) { return widthReply(r, false); }},
    {"rig.get_bwB", [](RigAccess& r, const Params&) { return widthReply(r, true); }},
    {"rig.set_bw", [](RigAccess& r, const Params& p) { return setWidth(r, p, kInUse); }},
    {"rig.set_bandwidth", [](RigAccess& r, const Params& p) { return setWidth(r, p, kInUse); }},
    {"rig.set_bwA", [](RigAccess& r, const Params& p) { return setWidth(r, p, false); }},
    {"rig.set_bwB", [](RigAccess& r, const Params& p) { return setWidth(r, p, true); }},
    {"rig.get_bws",
     [](RigAccess& r, const Params&) {
         const StateMap st = r.snapshot();
         Json table = Json::array({"Bandwidth"});
         const auto steps = widthSteps(modeOf(st, onB(st)));
         for (size_t i = 1; i < steps.size(); ++i) table.push_back(std::to_string(steps[i]));
         if (steps.empty()) table.push_back("NONE");
         return ok(Json::array({table}));
     }},
    {"rig.get_ptt",
     [](RigAccess& r, const Params&) { return ok(numOf(r.snapshot(), "tx") != 0 ? 1 : 0); }},
    {"rig.set_ptt", [](RigAccess& r, const Params& p) { return setSwitch(r, p, "tx"); }},
    {"rig.set_ptt_fast", [](RigAccess& r, const Params& p) { return setSwitch(r, p, "tx"); }},
    {"rig.get_split",
     [](RigAccess& r, const Params&) { return ok(rigctl::splitOn(r.snapshot()) ? 1 : 0); }},
    {"rig.set_split", [](RigAccess& r, const Params& p) { return setSwitch(r, p, "split"); }},
    // flrig's S meter as Hamlib reads it: dB above S0, S9 being 54.
    {"rig.get_smeter",
     [](RigAccess& r, const Params&) {
         return ok(std::max<long long>(0, numOf(r.snapshot(), "sDb") + 54));
     }},
    {"rig.get_pwrmeter",
     [](RigAccess& r, const Params&) { return ok(numOf(r.snapshot(), "poW")); }},
    {"rig.get_swrmeter",
     [](RigAccess& r, const Params&) { return ok(swrMeter(swrOf(r.snapshot()))); }},
    {"rig.get_SWR", [](RigAccess& r, const Params&) { return ok(swrOf(r.snapshot())); }},
    {"rig.get_power", [](RigAccess& r, const Params&) { return ok(numOf(r.snapshot(), "power")); }},
    {"rig.set_power",
     [](RigAccess& r, const Params& p) {
         const auto w = wholeAt(p, 0);
         if (!w) return bad("puissance attendue (W)");
         r.set("power", Json(*w));
         return done();
     }},
    // Passed to the radio as the page's raw command is; its answer lands in the state that the
    // other methods read, not in this reply.
    {"rig.cat_string",
     [](RigAccess& r, const Params& p) {
         const std::string* s = textAt(p, 0);
         if (!s) return bad("commande CAT attendue");
         if (!r.send(*s)) return Outcome{Json("poste absent ou file d'envoi pleine"), true, kBusy};
         return done();
     }},
    {"system.listMethods",
     [](RigAccess&, const Params&) {
         Json names = Json::array();
         for (auto n : methodNames()) names.push_back(std::string(n));
         return ok(std::move(names));
     }},
};

}  // namespace

Outcome call(RigAccess& rig, const Call& c) {
    for (const auto& m : kMethods)
        if (m.name == c.method) return m.run(rig, c.params);
    return {Json("unknown method name: " + c.method), true, kUnknownMethod};
}

std::vector<std::string_view> methodNames() {
    std::vector<std::string_view> out;
    out.reserve(std::size(kMethods));
    for (const auto& m : kMethods) out.push_back(m.name);
    return out;
}

}  // namespace tav::flrig

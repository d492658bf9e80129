#include "flrig/methods.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <span>

#include "cat/commands.h"
#include "cat/decode.h"
#include "cat/settings.h"
#include "cat/tables.h"
#include "rigctl/modes.h"
#include "rigctl/state_read.h"
#include "util/numbers.h"
#include "util/strf.h"

namespace tav::flrig {

namespace {

using rigctl::flagOn;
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

// a + b held at the ends of long long: a client may send any number, twice over in a multicall.
long long sum(long long a, long long b) {
    long long out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b < 0 ? LLONG_MIN : LLONG_MAX;
    return out;
}

const std::string* textAt(const Params& p, size_t i) {
    if (i >= p.size() || !p[i].is_string()) return nullptr;
    return &p[i].get_ref<const std::string&>();
}

bool onAir(const StateMap& st) {
    return numOf(st, "tx") != 0;
}

// --- modes ---------------------------------------------------------------------------------

// The radio's modes as flrig names them for this radio class, in its list order, and the
// sideband each is read on (what fldigi asks before it follows a mode change).
struct FlrigMode {
    std::string_view radio;
    std::string_view flrig;
    char sideband;
};

constexpr std::array<FlrigMode, 15> kModes{{
    {"LSB", "LSB", 'L'},
    {"USB", "USB", 'U'},
    {"CW-U", "CW-U", 'U'},
    {"FM", "FM", 'U'},
    {"AM", "AM", 'U'},
    {"RTTY-L", "RTTY-L", 'L'},
    {"CW-L", "CW-L", 'L'},
    {"DATA-L", "DATA-L", 'L'},
    {"RTTY-U", "RTTY-U", 'U'},
    {"DATA-FM", "DATA-FM", 'U'},
    {"FM-N", "FM-N", 'U'},
    {"DATA-U", "DATA-U", 'U'},
    {"AM-N", "AM-N", 'U'},
    {"PSK", "PSK", 'U'},
    {"DATA-FM-N", "DATA-FMN", 'U'},
}};
static_assert(kModes.size() == kModeNames.size());

// The radio's name for a VFO's mode; USB (as over rigctl) while the radio has not said.
std::string radioModeOf(const StateMap& st, bool b) {
    const Json& m = valueOf(st, b ? "modeB" : "modeA");
    for (const auto& row : kModes)
        if (m.is_string() && row.radio == m.get_ref<const std::string&>())
            return m.get<std::string>();
    return "USB";
}

const FlrigMode& modeRow(const StateMap& st, bool b) {
    const std::string radio = radioModeOf(st, b);
    for (const auto& row : kModes)
        if (row.radio == radio) return row;
    return kModes[1];
}

// A radio mode from a client: flrig's names (those get_modes lists), the radio's own, or
// Hamlib's where the rigctl table knows them.
std::optional<std::string> radioMode(const Params& p) {
    const std::string* s = textAt(p, 0);
    if (!s) return std::nullopt;
    for (const auto& m : kModes)
        if (m.flrig == *s || m.radio == *s) return std::string(m.radio);
    if (auto r = rigctl::knownFromHamlib(*s)) return std::string(*r);
    return std::nullopt;
}

// --- widths --------------------------------------------------------------------------------

// The radio's width codes for a mode, code 0 being its default; empty for the AM and FM modes,
// whose width is fixed.
std::span<const int> widthSteps(std::string_view mode) {
    if (isSsbMode(mode)) return kWidthsSsb;
    if (mode.starts_with("AM") || mode.find("FM") != std::string_view::npos) return {};
    return kWidthsNarrow;
}

const char* widthKey(bool b) {
    return b ? "widthIdxB" : "widthIdx";
}

int widthHz(const StateMap& st, bool b) {
    const std::string mode = radioModeOf(st, b);
    const auto steps = widthSteps(mode);
    const auto idx = numOf(st, widthKey(b));
    if (idx <= 0 || static_cast<size_t>(idx) >= steps.size())
        return rigctl::toHamlib(Json(mode)).passband;
    return steps[static_cast<size_t>(idx)];
}

// flrig's list for a mode: its default first, so that a position in it is the radio's width
// code; the one width of a fixed-width mode.
Json widthList(const StateMap& st, bool b) {
    const std::string mode = radioModeOf(st, b);
    const auto steps = widthSteps(mode);
    Json list = Json::array({"Bandwidth"});
    if (steps.empty()) {
        list.push_back(std::to_string(rigctl::toHamlib(Json(mode)).passband));
        return list;
    }
    list.push_back("Default");
    for (size_t i = 1; i < steps.size(); ++i) list.push_back(std::to_string(steps[i]));
    return list;
}

// The code for position `pos` of the list: the mode's own default for "Default".
int codeAt(const StateMap& st, bool b, int pos) {
    if (pos != 0) return pos;
    const std::string mode = radioModeOf(st, b);
    return b ? widthCodeB(0, mode, flagOn(st, "narrowB"))
             : widthCode(0, mode, flagOn(st, "narrow"));
}

// The width step at or above `hz` (the widest when none is).
int codeForHz(std::span<const int> steps, long long hz) {
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i] >= hz) return static_cast<int>(i);
    return static_cast<int>(steps.size() - 1);
}

// How a client names a width: a position in get_bws's list, or hertz.
enum class WidthBy { Position, Hz, PositionOrHz };

// The width code a client asks for; nothing for a fixed-width mode or a position off the list.
std::optional<int> askedCode(const StateMap& st, bool b, long long n, WidthBy by) {
    const auto steps = widthSteps(radioModeOf(st, b));
    if (steps.empty()) return std::nullopt;
    const bool inList = n >= 0 && static_cast<size_t>(n) < steps.size();
    // Positions are below the list's length, hertz far above it: fldigi sends positions, older
    // clients and Hamlib hertz.
    if (by == WidthBy::Position || (by == WidthBy::PositionOrHz && inList)) {
        if (!inList) return std::nullopt;
        return codeAt(st, b, static_cast<int>(n));
    }
    return codeForHz(steps, n);
}

// --- meters --------------------------------------------------------------------------------

// flrig's S meter for this radio class: the radio's reading (0..255) on a 0..100 scale, S9
// near 50. The radio reads nothing while transmitting.
int smeter(const StateMap& st) {
    const Json& db = valueOf(st, "sDb");
    if (onAir(st) || !db.is_number()) return 0;
    const int raw = static_cast<int>(rawReading(kSMeterPoints, db.get<double>()) + 0.5);
    return raw * 100 / 256;
}

// flrig's own readings of that scale: S9 is -73 dBm, 54 dB below it span 0..50, 60 dB above
// it 50..100.
int smeterDbm(int m) {
    return static_cast<int>(
        std::lround(m > 50 ? -73.0 + (m - 50.0) * 6.0 / 5.0 : -127.0 + m * 54.0 / 50.0));
}

std::string smeterUnits(int m) {
    if (m > 50) return strf("S9 + %lddB", std::lround((m - 50.0) * 6.0 / 5.0));
    return strf("S %ld", std::lround(m * 9.0 / 50.0));
}

// Transmit meters keep their last reading in the state; in receive the radio's read nothing.
double txMeter(const StateMap& st, const char* key, double idle) {
    const Json& v = valueOf(st, key);
    return onAir(st) && v.is_number() ? v.get<double>() : idle;
}

// Hamlib turns flrig's SWR meter (0 to 100) back into a ratio with these points.
constexpr std::array<CalPoint, 6> kSwrMeter{{
    {0, 1.0},
    {10.5, 1.5},
    {23, 2.0},
    {35, 2.5},
    {48, 3.0},
    {100, 10.0},
}};

int swrMeter(double swr) {
    return static_cast<int>(rawReading(kSwrMeter, swr) + 0.5);
}

long long maxPower() {
    for (const Setting& s : kSettings)
        if (s.key == "power") return s.hi;
    return 100;
}

// --- controls on flrig's 0..100 scale ------------------------------------------------------

struct Gain {
    const char* key;
    long long full;  // the state's value at flrig's 100
};
constexpr Gain kVolume{"af", 255};
constexpr Gain kRfGain{"rf", 255};
constexpr Gain kMicGain{"mic", 100};

int gainOf(const StateMap& st, const Gain& g) {
    return num::intFromReal(static_cast<double>(numOf(st, g.key)) * 100 / g.full,
                            num::Rounding::Nearest);
}

Json gainSetting(const Gain& g, long long percent) {
    const auto p = static_cast<double>(std::clamp(percent, 0LL, 100LL));
    return Json(num::fromReal(p * static_cast<double>(g.full) / 100, num::Rounding::Nearest));
}

// --- the radio's read-back -----------------------------------------------------------------

SetContext contextOf(const StateMap& st) {
    return {isSsbMode(radioModeOf(st, false)), isSsbMode(radioModeOf(st, true)),
            flagOn(st, "clarRx"), flagOn(st, "clarTx")};
}

VfoView vfoViewOf(const StateMap& st) {
    return {radioModeOf(st, false), flagOn(st, "narrow"), radioModeOf(st, true),
            flagOn(st, "narrowB")};
}

// Makes the setting, then asks the radio for it again (what flrig's "verify" forms do): true
// when the radio's answer says what was set.
bool setAndConfirm(RigAccess& rig, const std::string& key, const Json& value) {
    const StateMap st = rig.snapshot();
    const auto enc = encodeSet(key, value, contextOf(st));
    rig.set(key, value);
    if (!enc) return false;
    // The setting's first command is written the way the radio answers its query.
    const std::string line = enc->cmd.substr(0, enc->cmd.find(';'));
    const auto prefix = replyPrefix(line);
    if (!prefix) return false;
    const VfoView vfo = vfoViewOf(st);
    const auto answer = rig.request(std::string(*prefix) + ";", std::string(*prefix));
    return answer && decodeReply(*answer, vfo) == decodeReply(line, vfo);
}

// --- method bodies -------------------------------------------------------------------------

// Which VFO a method works on: the one in use, A or B.
enum class Vfo { InUse, A, B };

bool isB(Vfo v, const StateMap& st) {
    return v == Vfo::B || (v == Vfo::InUse && onB(st));
}

// What a setter answers: flrig's empty value, or what flrig answers instead.
enum class Reply { Empty, One, Ok };

Outcome replied(Reply r) {
    switch (r) {
        case Reply::One:
            return ok(1);
        case Reply::Ok:
            return ok("OK");
        case Reply::Empty:
            break;
    }
    return done();
}

// A setting made plainly or with the radio's read-back; flrig's verify forms of mode and width
// answer whether the radio took it.
enum class Check { None, Quiet, Answer };

// What a row of the method table passes to its function.
struct Args {
    Vfo vfo = Vfo::InUse;
    Check check = Check::None;
    Reply reply = Reply::Empty;
    const char* key = "";        // the state's key, or the engine's action
    const Gain* gain = nullptr;  // for controls on flrig's 0..100 scale
    WidthBy by = WidthBy::Hz;
};

struct Method {
    std::string_view name;
    Outcome (*run)(RigAccess& rig, const Params& p, const Args& a);
    std::string_view signature;  // flrig's: result type, then the parameters' (n: none)
    std::string_view help;
    Args args{};
};

Outcome apply(RigAccess& rig, const std::string& key, const Json& value, const Args& a) {
    if (a.check == Check::None) {
        rig.set(key, value);
        return replied(a.reply);
    }
    const bool took = setAndConfirm(rig, key, value);
    return a.check == Check::Answer ? ok(took) : replied(a.reply);
}

Outcome readFreq(RigAccess& rig, const Params&, const Args& a) {
    const StateMap st = rig.snapshot();
    return ok(std::to_string(numOf(st, isB(a.vfo, st) ? "freqB" : "freqA")));
}

Outcome setFreq(RigAccess& rig, const Params& p, const Args& a) {
    const auto hz = wholeAt(p, 0);
    if (!hz) return bad("fréquence attendue (Hz)");
    const bool b = isB(a.vfo, a.vfo == Vfo::InUse ? rig.snapshot() : StateMap{});
    return apply(rig, b ? "freqB" : "freqA", Json(*hz), a);
}

Outcome modFreq(RigAccess& rig, const Params& p, const Args& a) {
    const auto delta = wholeAt(p, 0);
    if (!delta) return bad("écart attendu (Hz)");
    const StateMap st = rig.snapshot();
    const char* key = isB(a.vfo, st) ? "freqB" : "freqA";
    rig.set(key, Json(sum(numOf(st, key), *delta)));
    return done();
}

Outcome readMode(RigAccess& rig, const Params&, const Args& a) {
    const StateMap st = rig.snapshot();
    return ok(std::string(modeRow(st, isB(a.vfo, st)).flrig));
}

Outcome setMode(RigAccess& rig, const Params& p, const Args& a) {
    auto mode = radioMode(p);
    if (!mode) return bad("mode inconnu de la radio");
    // the engine puts "modeSet" on the VFO in use itself
    const char* key = a.vfo == Vfo::InUse ? "modeSet" : a.vfo == Vfo::B ? "modeB" : "modeA";
    return apply(rig, key, Json(*mode), a);
}

// flrig's pair: the width, and an upper edge this radio does not have.
Outcome readWidth(RigAccess& rig, const Params&, const Args& a) {
    const StateMap st = rig.snapshot();
    return ok(Json::array({std::to_string(widthHz(st, isB(a.vfo, st))), ""}));
}

Outcome setWidth(RigAccess& rig, const Params& p, const Args& a) {
    const auto n = wholeAt(p, 0);
    if (!n) return bad("largeur attendue");
    const StateMap st = rig.snapshot();
    const bool b = isB(a.vfo, st);
    const auto code = askedCode(st, b, *n, a.by);
    if (!code) return a.check == Check::Answer ? ok(false) : done();
    return apply(rig, widthKey(b), Json(*code), a);
}

// flrig's set_BW: a position only, answered 1 when on the list and 0 otherwise.
Outcome setWidthAt(RigAccess& rig, const Params& p, const Args& a) {
    const auto n = wholeAt(p, 0);
    if (!n) return bad("position attendue");
    const StateMap st = rig.snapshot();
    const bool b = onB(st);
    const auto code = askedCode(st, b, *n, WidthBy::Position);
    if (!code) return ok(0);
    return apply(rig, widthKey(b), Json(*code), a);
}

Outcome modWidth(RigAccess& rig, const Params& p, const Args&) {
    const auto delta = wholeAt(p, 0);
    if (!delta) return bad("écart attendu (Hz)");
    const StateMap st = rig.snapshot();
    const bool b = onB(st);
    const auto steps = widthSteps(radioModeOf(st, b));
    const long long hz = sum(widthHz(st, b), *delta);
    if (steps.empty() || hz <= 0 || hz > steps.back()) return ok(0);
    rig.set(widthKey(b), Json(codeForHz(steps, hz)));
    return done();
}

Outcome readWidths(RigAccess& rig, const Params&, const Args&) {
    const StateMap st = rig.snapshot();
    return ok(Json::array({widthList(st, onB(st))}));
}

// A number the radio takes as it is (watts, WPM).
Outcome readNumber(RigAccess& rig, const Params&, const Args& a) {
    return ok(numOf(rig.snapshot(), a.key));
}

Outcome setNumber(RigAccess& rig, const Params& p, const Args& a) {
    const auto n = wholeAt(p, 0);
    if (!n) return bad("nombre attendu");
    return apply(rig, a.key, Json(*n), a);
}

Outcome modNumber(RigAccess& rig, const Params& p, const Args& a) {
    const auto delta = wholeAt(p, 0);
    if (!delta) return bad("écart attendu");
    rig.set(a.key, Json(sum(numOf(rig.snapshot(), a.key), *delta)));
    return done();
}

Outcome readSwitch(RigAccess& rig, const Params&, const Args& a) {
    return ok(flagOn(rig.snapshot(), a.key) ? 1 : 0);
}

// PTT and split: any number but 0 is on.
Outcome setSwitch(RigAccess& rig, const Params& p, const Args& a) {
    const auto on = wholeAt(p, 0);
    if (!on) return bad("0 ou 1 attendu");
    return apply(rig, a.key, Json(*on != 0 ? 1 : 0), a);
}

Outcome readGain(RigAccess& rig, const Params&, const Args& a) {
    return ok(gainOf(rig.snapshot(), *a.gain));
}

Outcome setGain(RigAccess& rig, const Params& p, const Args& a) {
    const auto n = wholeAt(p, 0);
    if (!n) return bad("niveau attendu (0 à 100)");
    return apply(rig, a.gain->key, gainSetting(*a.gain, *n), a);
}

Outcome modGain(RigAccess& rig, const Params& p, const Args& a) {
    const auto delta = wholeAt(p, 0);
    if (!delta) return bad("écart attendu");
    rig.set(a.gain->key, gainSetting(*a.gain, sum(gainOf(rig.snapshot(), *a.gain), *delta)));
    return done();
}

Outcome setAB(RigAccess& rig, const Params& p, const Args& a) {
    const std::string* s = textAt(p, 0);
    if (!s || (*s != "A" && *s != "B")) return bad("A ou B attendu");
    return apply(rig, "vfo", Json(*s == "B" ? 1 : 0), a);
}

Outcome readNotch(RigAccess& rig, const Params&, const Args&) {
    const StateMap st = rig.snapshot();
    return ok(flagOn(st, "notch") ? numOf(st, "notchFreq") : 0);
}

// A notch frequency turns the manual notch on there; 0 turns it off.
Outcome setNotch(RigAccess& rig, const Params& p, const Args& a) {
    const auto hz = wholeAt(p, 0);
    if (!hz) return bad("fréquence attendue (Hz)");
    if (*hz != 0) rig.set("notchFreq", Json(*hz));
    return apply(rig, "notch", Json(*hz != 0 ? 1 : 0), a);
}

Outcome action(RigAccess& rig, const Params&, const Args& a) {
    rig.act(a.key, Json::object());
    return done();
}

// fldigi brackets its CW text with "[" and "]" to key and unkey; the radio's keyer keys the
// transmitter by itself.
Outcome keyerText(RigAccess& rig, const Params& p, const Args&) {
    const std::string* s = textAt(p, 0);
    if (!s) return bad("texte attendu");
    std::string text = *s;
    std::erase_if(text, [](char c) { return c == '[' || c == ']'; });
    rig.act("cwSend", {{"text", text}});
    return done();
}

// Passed to the radio as the page's raw command is; its answer lands in the state that the
// other methods read, not in this reply.
Outcome catText(RigAccess& rig, const Params& p, const Args& a) {
    const std::string* s = textAt(p, 0);
    if (!s) return bad("commande CAT attendue");
    if (!rig.send(*s)) return {Json("poste absent ou file d'envoi pleine"), true, kBusy};
    return replied(a.reply);
}

Outcome sideband(RigAccess& rig, const Params&, const Args&) {
    const StateMap st = rig.snapshot();
    return ok(std::string(1, modeRow(st, onB(st)).sideband));
}

std::string infoText(const StateMap& st) {
    const bool b = onB(st);
    std::string out = "R:" + std::string(kXcvr) + "\n";
    out += onAir(st) ? "T:X\n" : "T:R\n";
    out += (b ? "FB:" : "FA:") + std::to_string(numOf(st, b ? "freqB" : "freqA")) + "\n";
    out += "M:" + std::string(modeRow(st, b).flrig) + "\n";
    out += "L:" + std::to_string(widthHz(st, b)) + "\nU:\n";
    out += strf("N:%lld\n",
                flagOn(st, "notch") ? static_cast<long long>(numOf(st, "notchFreq")) : 0LL);
    out += strf("Vol:%d\nMic:%d\nRfg:%d\n", gainOf(st, kVolume), gainOf(st, kMicGain),
                gainOf(st, kRfGain));
    return out;
}

Outcome info(RigAccess& rig, const Params&, const Args&) {
    return ok(infoText(rig.snapshot()));
}

// flrig sends only what changed since the last call; every line each time says the same to a
// client that applies them in turn.
Outcome update(RigAccess& rig, const Params&, const Args&) {
    const StateMap st = rig.snapshot();
    const std::string meter =
        onAir(st) ? strf("P:%5.0f\n", txMeter(st, "poW", 0)) : strf("S:%5d\n", smeter(st));
    return ok(meter + infoText(st));
}

Outcome multicall(RigAccess& rig, const Params& p, const Args&);
Outcome methodHelp(RigAccess& rig, const Params& p, const Args&);
Outcome listMethods(RigAccess& rig, const Params& p, const Args&);
Outcome describeMethods(RigAccess& rig, const Params& p, const Args&);

constexpr Args kOnA{.vfo = Vfo::A};
constexpr Args kOnB{.vfo = Vfo::B};
constexpr Args kQuiet{.check = Check::Quiet};
constexpr Args kAnswer{.check = Check::Answer};

// flrig 1.4.7's methods, less those this program leaves out (rig.shutdown: a station program
// does not switch the radio and this program off; rig.fskio_text: no FSK keying line), and
// Hamlib's set_bwA, set_bwB and get_SWR, which its flrig backend asks for.
const Method kMethods[] = {
    {"main.get_version",
     [](RigAccess&, const Params&, const Args&) { return ok(std::string(kVersion)); }, "s:n",
     "program version"},
    {"main.set_frequency", setFreq, "d:d", "set the VFO in use, Hz"},
    {"rig.get_xcvr", [](RigAccess&, const Params&, const Args&) { return ok(std::string(kXcvr)); },
     "s:n", "transceiver name"},
    {"rig.get_info", info, "s:n", "the state in one text"},
    {"rig.get_update", update, "s:n", "meter and state in one text"},
    // frequencies
    {"rig.get_vfo", readFreq, "s:n", "frequency of the VFO in use, Hz"},
    {"rig.get_vfoA", readFreq, "s:n", "VFO A, Hz", kOnA},
    {"rig.get_vfoB", readFreq, "s:n", "VFO B, Hz", kOnB},
    {"rig.set_vfo", setFreq, "d:d", "set the VFO in use, Hz"},
    {"rig.set_frequency", setFreq, "d:d", "set the VFO in use, Hz", {.reply = Reply::One}},
    {"rig.set_vfoA", setFreq, "d:d", "set VFO A, Hz", kOnA},
    {"rig.set_vfoB", setFreq, "d:d", "set VFO B, Hz", kOnB},
    {"rig.set_vfoA_fast", setFreq, "d:d", "set VFO A, Hz (as rig.set_vfoA)", kOnA},
    {"rig.set_vfoB_fast", setFreq, "d:d", "set VFO B, Hz (as rig.set_vfoB)", kOnB},
    {"rig.set_verify_vfo", setFreq, "d:d", "set the VFO in use, Hz, and read it back", kQuiet},
    {"rig.set_verify_frequency",
     setFreq,
     "d:d",
     "set the VFO in use, Hz, and read it back",
     {.check = Check::Quiet, .reply = Reply::One}},
    {"rig.set_verify_vfoA",
     setFreq,
     "d:d",
     "set VFO A, Hz, and read it back",
     {.vfo = Vfo::A, .check = Check::Quiet}},
    {"rig.set_verify_vfoB",
     setFreq,
     "d:d",
     "set VFO B, Hz, and read it back",
     {.vfo = Vfo::B, .check = Check::Quiet}},
    {"rig.mod_vfoA", modFreq, "d:d", "move VFO A by +/- Hz", kOnA},
    {"rig.mod_vfoB", modFreq, "d:d", "move VFO B by +/- Hz", kOnB},
    {"rig.freqA2B",
     [](RigAccess& r, const Params&, const Args&) {
         r.set("freqB", Json(numOf(r.snapshot(), "freqA")));
         return done();
     },
     "n:n", "VFO B to VFO A's frequency"},
    {"rig.vfoA2B", action, "n:n", "VFO B to VFO A's frequency and mode", {.key = "aToB"}},
    {"rig.swap", action, "n:n", "swap VFO A and B", {.key = "swap"}},
    {"rig.set_swap", action, "n:n", "swap VFO A and B", {.key = "swap"}},
    {"rig.set_verify_swap", action, "n:n", "swap VFO A and B", {.key = "swap"}},
    {"rig.get_AB",
     [](RigAccess& r, const Params&, const Args&) { return ok(onB(r.snapshot()) ? "B" : "A"); },
     "s:n", "VFO in use, A or B"},
    {"rig.set_AB", setAB, "n:s", "use VFO A or B"},
    {"rig.set_verify_AB", setAB, "n:s", "use VFO A or B, and read it back", kQuiet},
    // modes
    {"rig.get_modes",
     [](RigAccess&, const Params&, const Args&) {
         Json names = Json::array();
         for (const auto& m : kModes) names.push_back(std::string(m.flrig));
         return ok(std::move(names));
     },
     "A:n", "the mode names"},
    {"rig.get_mode", readMode, "s:n", "mode of the VFO in use"},
    {"rig.get_modeA", readMode, "s:n", "mode of VFO A", kOnA},
    {"rig.get_modeB", readMode, "s:n", "mode of VFO B", kOnB},
    {"rig.get_sideband", sideband, "s:n", "sideband of the mode in use, U or L"},
    {"rig.set_mode", setMode, "i:s", "mode of the VFO in use", {.reply = Reply::One}},
    {"rig.set_modeA", setMode, "i:s", "mode of VFO A", {.vfo = Vfo::A, .reply = Reply::One}},
    {"rig.set_modeB", setMode, "i:s", "mode of VFO B", {.vfo = Vfo::B, .reply = Reply::One}},
    {"rig.set_verify_mode", setMode, "i:s", "mode of the VFO in use; whether the radio took it",
     kAnswer},
    {"rig.set_verify_modeA",
     setMode,
     "i:s",
     "mode of VFO A; whether the radio took it",
     {.vfo = Vfo::A, .check = Check::Answer}},
    {"rig.set_verify_modeB",
     setMode,
     "i:s",
     "mode of VFO B; whether the radio took it",
     {.vfo = Vfo::B, .check = Check::Answer}},
    {"rig.modeA2B",
     [](RigAccess& r, const Params&, const Args&) {
         r.set("modeB", Json(radioModeOf(r.snapshot(), false)));
         return done();
     },
     "n:n", "VFO B to VFO A's mode"},
    // widths
    {"rig.get_bws", readWidths, "A:n", "the widths of the mode in use, its default first"},
    {"rig.get_bw", readWidth, "A:n", "width of the VFO in use, Hz"},
    {"rig.get_bwA", readWidth, "A:n", "width of VFO A, Hz", kOnA},
    {"rig.get_bwB", readWidth, "A:n", "width of VFO B, Hz", kOnB},
    {"rig.set_bw",
     setWidth,
     "i:i",
     "width by its position in rig.get_bws (Hz beyond the list)",
     {.by = WidthBy::PositionOrHz}},
    {"rig.set_verify_bw",
     setWidth,
     "i:i",
     "width by position; whether the radio took it",
     {.check = Check::Answer, .by = WidthBy::PositionOrHz}},
    {"rig.set_BW",
     setWidthAt,
     "i:i",
     "width by its position in rig.get_bws",
     {.reply = Reply::One}},
    {"rig.set_verify_BW", setWidthAt, "i:i", "width by position; whether the radio took it",
     kAnswer},
    {"rig.set_bandwidth", setWidth, "i:i", "the width nearest above, Hz"},
    {"rig.set_verify_bandwidth", setWidth, "i:i",
     "the width nearest above, Hz; whether the radio took it", kAnswer},
    {"rig.set_bwA", setWidth, "i:i", "width of VFO A, the nearest above, Hz", kOnA},
    {"rig.set_bwB", setWidth, "i:i", "width of VFO B, the nearest above, Hz", kOnB},
    {"rig.mod_bw", modWidth, "i:i", "widen or narrow by +/- Hz, to the nearest width"},
    // notch, transmit, split
    {"rig.get_notch", readNotch, "i:n", "manual notch frequency, Hz; 0 when off"},
    {"rig.set_notch", setNotch, "n:i", "manual notch at Hz; 0 turns it off"},
    {"rig.set_verify_notch", setNotch, "n:i", "manual notch at Hz, and read it back", kQuiet},
    {"rig.get_ptt", readSwitch, "i:n", "PTT", {.key = "tx"}},
    {"rig.set_ptt", setSwitch, "n:i", "PTT 1/0", {.key = "tx"}},
    {"rig.set_ptt_fast", setSwitch, "n:i", "PTT 1/0 (as rig.set_ptt)", {.key = "tx"}},
    {"rig.set_verify_ptt",
     setSwitch,
     "n:i",
     "PTT 1/0, and read it back",
     {.check = Check::Quiet, .key = "tx"}},
    {"rig.tune", action, "n:n", "start the tuner", {.key = "tune"}},
    {"rig.get_split", readSwitch, "i:n", "split", {.key = "split"}},
    {"rig.set_split", setSwitch, "n:i", "split 1/0", {.key = "split"}},
    {"rig.set_verify_split",
     setSwitch,
     "n:i",
     "split 1/0, and read it back",
     {.check = Check::Quiet, .key = "split"}},
    // meters
    {"rig.get_smeter",
     [](RigAccess& r, const Params&, const Args&) {
         return ok(std::to_string(smeter(r.snapshot())));
     },
     "s:n", "S meter, 0 to 100, S9 near 50"},
    {"rig.get_DBM",
     [](RigAccess& r, const Params&, const Args&) {
         return ok(std::to_string(smeterDbm(smeter(r.snapshot()))));
     },
     "s:n", "S meter, dBm"},
    {"rig.get_Sunits",
     [](RigAccess& r, const Params&, const Args&) { return ok(smeterUnits(smeter(r.snapshot()))); },
     "s:n", "S meter in S units"},
    {"rig.get_pwrmeter",
     [](RigAccess& r, const Params&, const Args&) {
         return ok(std::to_string(
             num::fromReal(txMeter(r.snapshot(), "poW", 0), num::Rounding::Nearest)));
     },
     "s:n", "power out, W"},
    {"rig.get_pwrmeter_scale", [](RigAccess&, const Params&, const Args&) { return ok(1); }, "s:n",
     "power meter scale factor"},
    {"rig.get_swrmeter",
     [](RigAccess& r, const Params&, const Args&) {
         return ok(std::to_string(swrMeter(txMeter(r.snapshot(), "swr", 1.0))));
     },
     "s:n", "SWR meter, 0 to 100"},
    {"rig.get_SWR",
     [](RigAccess& r, const Params&, const Args&) { return ok(txMeter(r.snapshot(), "swr", 1.0)); },
     "d:n", "SWR"},
    // power, gains
    {"rig.get_power", readNumber, "i:n", "power setting, W", {.key = "power"}},
    {"rig.get_maxpwr", [](RigAccess&, const Params&, const Args&) { return ok(maxPower()); }, "i:n",
     "highest power setting, W"},
    {"rig.set_power", setNumber, "n:i", "power setting, W", {.key = "power"}},
    {"rig.set_verify_power",
     setNumber,
     "n:i",
     "power setting, W, and read it back",
     {.check = Check::Quiet, .key = "power"}},
    {"rig.mod_pwr", modNumber, "n:i", "change the power by +/- W", {.key = "power"}},
    {"rig.get_volume", readGain, "i:n", "AF gain, 0 to 100", {.gain = &kVolume}},
    {"rig.set_volume", setGain, "n:i", "AF gain, 0 to 100", {.gain = &kVolume}},
    {"rig.set_verify_volume",
     setGain,
     "n:i",
     "AF gain, 0 to 100, and read it back",
     {.check = Check::Quiet, .gain = &kVolume}},
    {"rig.mod_vol", modGain, "n:i", "change the AF gain by +/-", {.gain = &kVolume}},
    {"rig.get_rfgain", readGain, "i:n", "RF gain, 0 to 100", {.gain = &kRfGain}},
    {"rig.set_rfgain", setGain, "n:i", "RF gain, 0 to 100", {.gain = &kRfGain}},
    {"rig.set_verify_rfgain",
     setGain,
     "n:i",
     "RF gain, 0 to 100, and read it back",
     {.check = Check::Quiet, .gain = &kRfGain}},
    {"rig.mod_rfg", modGain, "n:i", "change the RF gain by +/-", {.gain = &kRfGain}},
    {"rig.get_micgain", readGain, "i:n", "microphone gain, 0 to 100", {.gain = &kMicGain}},
    {"rig.set_micgain", setGain, "n:i", "microphone gain, 0 to 100", {.gain = &kMicGain}},
    {"rig.set_verify_micgain",
     setGain,
     "n:i",
     "microphone gain, 0 to 100, and read it back",
     {.check = Check::Quiet, .gain = &kMicGain}},
    // The radio's own keyer: its speed is the CW speed of these methods.
    {"rig.cwio_get_wpm", readNumber, "i:n", "keyer speed, WPM", {.key = "keySpeed"}},
    {"rig.cwio_set_wpm", setNumber, "n:i", "keyer speed, WPM", {.key = "keySpeed"}},
    {"rig.mod_cwio_wpm",
     modNumber,
     "n:i",
     "change the keyer speed by +/- WPM",
     {.key = "keySpeed"}},
    {"rig.cwio_text", keyerText, "i:s", "send text through the radio's keyer"},
    {"rig.cat_string", catText, "s:s", "send CAT text to the radio"},
    {"rig.cat_priority", catText, "s:s", "send CAT text to the radio", {.reply = Reply::Ok}},
    // the server
    {"rig.list_methods", describeMethods, "A:n", "every method with its signature and help"},
    {"system.listMethods", listMethods, "A:n", "every method name"},
    {"system.methodHelp", methodHelp, "s:s", "the help text of a method"},
    {"system.multicall", multicall, "A:A", "several calls in one request"},
};

const Method* find(std::string_view name) {
    for (const auto& m : kMethods)
        if (m.name == name) return &m;
    return nullptr;
}

Outcome listMethods(RigAccess&, const Params&, const Args&) {
    Json names = Json::array();
    for (const auto& m : kMethods) names.push_back(std::string(m.name));
    return ok(std::move(names));
}

Outcome describeMethods(RigAccess&, const Params&, const Args&) {
    Json out = Json::array();
    for (const auto& m : kMethods)
        out.push_back({{"name", std::string(m.name)},
                       {"signature", std::string(m.signature)},
                       {"help", std::string(m.help)}});
    return ok(std::move(out));
}

Outcome methodHelp(RigAccess&, const Params& p, const Args&) {
    const std::string* name = textAt(p, 0);
    if (!name) return bad("nom de méthode attendu");
    const Method* m = find(*name);
    if (!m) return bad("méthode absente");
    return ok(std::string(m->help));
}

// Each call's result in an array of one, or its fault as a struct. A multicall inside a
// multicall is refused rather than run (flrig would run the outer list again, without end).
Outcome multicall(RigAccess& rig, const Params& p, const Args&) {
    if (p.size() != 1 || !p[0].is_array()) return bad("tableau d'appels attendu");
    Json out = Json::array();
    for (const Json& c : p[0]) {
        const Json* name = c.is_object() && c.contains("methodName") ? &c["methodName"] : nullptr;
        const Json* params = c.is_object() && c.contains("params") ? &c["params"] : nullptr;
        Outcome one = !name || !name->is_string() || !params || !params->is_array()
                          ? bad("appel sans methodName ou params")
                      : *name == "system.multicall"
                          ? bad("system.multicall imbriqué")
                          : call(rig, {name->get<std::string>(), params->get<Params>()});
        if (one.fault)
            out.push_back({{"faultCode", one.code}, {"faultString", one.value}});
        else
            out.push_back(Json::array({std::move(one.value)}));
    }
    return ok(std::move(out));
}

}  // namespace

Outcome call(RigAccess& rig, const Call& c) {
    if (const Method* m = find(c.method)) return m->run(rig, c.params, m->args);
    return {Json("unknown method name: " + c.method), true, kUnknownMethod};
}

std::vector<std::string_view> methodNames() {
    std::vector<std::string_view> out;
    out.reserve(std::size(kMethods));
    for (const auto& m : kMethods) out.push_back(m.name);
    return out;
}

}  // namespace tav::flrig

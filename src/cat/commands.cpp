#include "cat/commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "cat/decode.h"
#include "cat/engine_impl.h"
#include "cat/tables.h"
#include "util/numbers.h"
#include "util/strf.h"

namespace tav {

long long intOf(const Json& v) {
    return num::fromJson(v, num::Rounding::Nearest).value_or(0);
}

bool boolOf(const Json& v) {
    if (v.is_number_float()) return v.get<double>() != 0.0;  // NaN != 0 is true
    if (v.is_number_unsigned()) return v.get<unsigned long long>() != 0;
    if (v.is_number_integer()) return v.get<long long>() != 0;
    if (v.is_boolean()) return v.get<bool>();
    return false;
}

std::string cwText(const std::string& text) {
    std::string out;
    for (char ch : trimSpace(text)) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126 || c == ';') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        out.push_back(static_cast<char>(c));
        if (out.size() == 50) break;
    }
    return out;
}

bool isMenuKey(std::string_view key) {
    return key.size() == 5 && key[0] == 'm' &&
           std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

long long clampLL(long long v, long long lo, long long hi) {
    return std::clamp(v, lo, hi);
}

struct SetRow;
// Each encoder may replace `stored` (the value as given) by the value it actually sends.
using Encoder = std::optional<std::string> (*)(const SetRow&, const Json&, const SetContext&,
                                               Json& stored);

// lo and hi bound the value as a page or rigctl gives it (Hz, ms, levels), before any scaling
// to the radio's units; the page draws its sliders from them.
struct SetRow {
    std::string_view key;
    Encoder enc;
    const char* fmt = "";
    long long lo = 0;
    long long hi = 0;
    SetEffect effect = SetEffect::None;
};

long long clamped(const SetRow& r, const Json& v) {
    return clampLL(intOf(v), r.lo, r.hi);
}

// What the state stores for a number the command carries as `sent`: the value as given when
// the command carries exactly that, else `sent`, a real when the given value was one.
Json storedAs(const Json& given, long long sent) {
    const bool same = (given.is_number() && given.get<double>() == static_cast<double>(sent)) ||
                      (given.is_boolean() && (given.get<bool>() ? 1 : 0) == sent);
    if (same) return given;
    if (given.is_number_float()) return static_cast<double>(sent);
    return sent;
}

std::optional<std::string> encInt(const SetRow& r, const Json& v, const SetContext&, Json& stored) {
    const long long n = clamped(r, v);
    stored = storedAs(v, n);
    return strf(r.fmt, n);
}

std::optional<std::string> encBool(const SetRow& r, const Json& v, const SetContext&, Json&) {
    return strf(r.fmt, boolOf(v) ? 1 : 0);
}

std::optional<std::string> encMode(const SetRow& r, const Json& v, const SetContext&, Json&) {
    if (!v.is_string()) return std::nullopt;
    auto ch = modeChar(v.get_ref<const std::string&>());
    if (!ch) return std::nullopt;
    return strf(r.fmt, *ch);
}

std::optional<std::string> encWidth(const SetRow& r, const Json& v, const SetContext& c,
                                    Json& stored) {
    bool ssb = r.key == "widthIdx" ? c.ssbLike : c.ssbLikeB;
    long long top = ssb ? static_cast<long long>(kWidthsSsb.size()) - 1
                        : static_cast<long long>(kWidthsNarrow.size()) - 1;
    const long long n = clampLL(intOf(v), 1, top);
    stored = storedAs(v, n);
    return strf(r.fmt, n);
}

std::optional<std::string> encShift(const SetRow& r, const Json& v, const SetContext&,
                                    Json& stored) {
    long long q = clamped(r, v) / 20 * 20;
    stored = storedAs(v, q);
    if (q == 0) return std::string("IS00+0000;");
    return strf("IS01%s%04lld;", q < 0 ? "-" : "+", q < 0 ? -q : q);
}

std::optional<std::string> encClar(const SetRow& r, const Json& v, const SetContext& c, Json&) {
    bool rx = r.key == "clarRx" ? boolOf(v) : c.clarRx;
    bool tx = r.key == "clarTx" ? boolOf(v) : c.clarTx;
    return strf("CF000%d%d000;", rx ? 1 : 0, tx ? 1 : 0);
}

std::optional<std::string> encClarOffset(const SetRow& r, const Json& v, const SetContext&,
                                         Json& stored) {
    long long o = clamped(r, v);
    stored = storedAs(v, o);
    return strf("CF001%s%04lld;", o < 0 ? "-" : "+", o < 0 ? -o : o);
}

// Settings that do not fit a kSettings row.
const SetRow kSetRows[] = {
    {"freqA", encInt, "FA%09lld;", 30000, 56000000},
    {"freqB", encInt, "FB%09lld;", 30000, 56000000},
    {"vfo", encInt, "VS%lld;IF;OI;", 0, 1},
    {"tx", encInt, "TX%lld;", 0, 1, SetEffect::Tx},
    {"split", encBool, "ST%d;"},
    {"modeA", encMode, "MD0%c;SH0;NA0;", 0, 0, SetEffect::ModeA},
    {"modeB", encMode, "MD1%c;SH1;NA1;OI;", 0, 0, SetEffect::ModeB},
    {"modeSet", encMode, "MD0%c;SH0;NA0;", 0, 0, SetEffect::ModeSet},
    {"narrow", encBool, "NA0%d;SH0;", 0, 0, SetEffect::Narrow},
    {"widthIdx", encWidth, "SH00%02lld;"},
    {"widthIdxB", encWidth, "SH10%02lld;"},
    {"shift", encShift, "", -1200, 1200},
    {"agc", encInt, "GT0%lld;", 0, 4},
    {"tuner", encBool, "AC00%d;"},
    {"clarRx", encClar},
    {"clarTx", encClar},
    {"clarOffset", encClarOffset, "", -9999, 9999},
    {"scopeSpan", encInt, "SS05%lld0000;", 0, 9},
    {"modSrc", encInt, "EX010114%lld;", 0, 3},
    // Read back at once: the radio may refuse it, and the page warns until it reads 1.
    {"scopeCtr", encInt, "EX040202%lld;EX040202;", 0, 1, SetEffect::Menu},
};

// Flags are sent as int, numbers as long long: the format must say which.
constexpr bool formatFits(const Setting& s) {
    return (std::string_view(s.fmt).find("lld") != std::string_view::npos) ==
           (s.reply == ReplyKind::Number);
}
static_assert(std::ranges::all_of(kSettings, formatFits));

std::string encodeSetting(const Setting& s, const Json& v, Json& stored) {
    if (s.reply == ReplyKind::Flag) return strf(s.fmt, boolOf(v) ? 1 : 0);
    long long n = (clampLL(intOf(v), s.lo, s.hi) - s.add) / s.mul;
    n = n / s.step * s.step;
    stored = storedAs(v, n * s.mul + s.add);
    return strf(s.fmt, n);
}

}  // namespace

std::optional<SetCommand> encodeSet(const std::string& key, const Json& value,
                                    const SetContext& ctx) {
    if (isMenuKey(key)) {
        std::string digits = key.substr(1);
        std::string text = value.is_string() ? value.get<std::string>() : "";
        return SetCommand{"EX" + digits + text + ";EX" + digits + ";", SetEffect::Menu, Json(text)};
    }
    Json stored = value;
    for (const SetRow& r : kSetRows) {
        if (r.key != key) continue;
        auto cmd = r.enc(r, value, ctx, stored);
        if (!cmd) return std::nullopt;
        return SetCommand{std::move(*cmd), r.effect, std::move(stored)};
    }
    for (const Setting& s : kSettings) {
        if (s.key != key) continue;
        std::string cmd = encodeSetting(s, value, stored);
        return SetCommand{std::move(cmd), s.effect, std::move(stored)};
    }
    return std::nullopt;
}

std::vector<std::string_view> settableKeys() {
    std::vector<std::string_view> keys;
    for (const SetRow& r : kSetRows) keys.push_back(r.key);
    for (const Setting& s : kSettings) keys.push_back(s.key);
    return keys;
}

Json settingRanges() {
    Json out = Json::object();
    for (const SetRow& r : kSetRows)
        if (r.lo < r.hi) out[std::string(r.key)] = Json::array({r.lo, r.hi});
    for (const Setting& s : kSettings)
        if (s.lo < s.hi) out[std::string(s.key)] = Json::array({s.lo, s.hi});
    return out;
}

namespace {

const Json* arg(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    return it == args.end() ? nullptr : &*it;
}

long long numArg(const Json& args) {
    const Json* n = arg(args, "n");
    return n ? intOf(*n) : 0;
}

// The textual form of any value: texts as they are, numbers as written, no quotes.
std::optional<std::string> textArg(const Json& args) {
    const Json* t = arg(args, "text");
    if (!t || t->is_null()) return std::nullopt;
    if (t->is_string()) return t->get<std::string>();
    if (t->is_number_float()) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, t->get<double>());
        return std::string(buf, r.ptr);
    }
    return t->dump();
}

using ActEncoder = std::optional<std::string> (*)(const Json& args);

struct ActRow {
    std::string_view name;
    const char* fixed;  // the command when it takes no argument
    ActEncoder enc = nullptr;
};

std::optional<std::string> actBand(const Json& args) {
    const Json* c = arg(args, "c");
    if (!c || !c->is_string()) return std::nullopt;
    const Band* b = findBand(c->get_ref<const std::string&>());
    if (!b) return std::nullopt;
    return strf("BS%02d;FA;MD0;SH0;NA0;", b->code);
}

std::optional<std::string> actCwPlay(const Json& args) {
    return strf("KY0%lld;", numArg(args));
}

std::optional<std::string> actCwWrite(const Json& args) {
    // A message without its text must not wipe the memory.
    auto t = textArg(args);
    if (!t) return std::string();
    return strf("KM%lld%s;", numArg(args), cwText(*t).c_str());
}

std::optional<std::string> actCwSend(const Json& args) {
    std::string t = cwText(textArg(args).value_or(""));
    if (t.empty()) return std::string();
    return "KM5" + t + ";KY05;";
}

std::optional<std::string> actVoicePlay(const Json& args) {
    return strf("PB0%lld;", numArg(args));
}

std::optional<std::string> actMenuRead(const Json& args) {
    const Json* nums = arg(args, "nums");
    if (!nums || !nums->is_string()) return std::string();
    const std::string& s = nums->get_ref<const std::string&>();
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        std::string piece =
            s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (piece.size() == 4) out += "EX" + piece + ";";
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

const ActRow kActRows[] = {
    {"swap", "SV;IF;OI;"},
    {"aToB", "AB;OI;"},
    {"bToA", "BA;IF;"},
    {"tune", "AC003;"},
    {"band", nullptr, actBand},
    {"bandUp", "BU0;FA;"},
    {"bandDown", "BD0;FA;"},
    {"zeroIn", "ZI;"},
    {"clarClear", "CF001+0000;"},
    {"cwPlay", nullptr, actCwPlay},
    {"cwStop", "KY00;"},
    {"cwRead", "KM1;KM2;KM3;KM4;KM5;"},
    {"cwWrite", nullptr, actCwWrite},
    {"cwSend", nullptr, actCwSend},
    {"voicePlay", nullptr, actVoicePlay},
    {"voiceStop", "PB00;"},
    {"menuRead", nullptr, actMenuRead},
    {"powerOff", "PS0;"},
    {"scopeCtrRead", "EX040202;"},
    {"scuLanOn", "EX0303011;"},
};

}  // namespace

std::optional<ActCommand> encodeAct(const std::string& name, const Json& args) {
    if (name == "powerOn") return ActCommand{"", true};
    for (const ActRow& r : kActRows) {
        if (r.name != name) continue;
        if (!r.enc) return ActCommand{r.fixed};
        auto cmd = r.enc(args);
        if (!cmd) return std::nullopt;
        return ActCommand{std::move(*cmd)};
    }
    return std::nullopt;
}

std::string vfoInfoBody(long long freq, long long clar, bool clarRx, bool clarTx, char mode) {
    clar = std::clamp(clar, -9999LL, 9999LL);
    return strf("001%09lld%c%04lld%d%d%c00000", clampLL(freq, 0, 999'999'999), clar < 0 ? '-' : '+',
                clar < 0 ? -clar : clar, clarRx ? 1 : 0, clarTx ? 1 : 0, mode);
}

// --- the engine's entry points ---

namespace {
constexpr auto kSetHold = std::chrono::seconds(3);
constexpr auto kPowerOnWake = std::chrono::milliseconds(1200);
}  // namespace

bool Engine::Impl::set(const std::string& key, const Json& value, const Keyer& who) {
    std::string cmd;
    StateMap echo;  // what the state now holds, so that other pages and rigctl users see it too
    {
        std::unique_lock lk(mu);
        SetContext ctx{isSsbMode(mode), isSsbMode(modeB),
                       state.contains("clarRx") && boolOf(state["clarRx"]),
                       state.contains("clarTx") && boolOf(state["clarTx"])};
        auto enc = encodeSet(key, value, ctx);
        if (!enc) return false;
        auto now = clock.now();
        bool holdKey = true;
        switch (enc->effect) {
            case SetEffect::ModeA:
                mode = value.get<std::string>();
                break;
            case SetEffect::ModeB:
                modeB = value.get<std::string>();
                break;
            // The "SH0;" read that follows decodes a default width by this flag.
            case SetEffect::Narrow:
                narrow = boolOf(value);
                break;
            case SetEffect::ModeSet: {
                mode = value.get<std::string>();
                auto vfo = state.find("vfo");
                bool b = vfo != state.end() && vfo->second.is_number() &&
                         vfo->second.get<double>() == 1.0;
                std::string target = b ? "modeB" : "modeA";
                state[target] = value;
                hold[target] = now + kSetHold;
                echo[target] = value;
                break;
            }
            // The polls follow at once; the book learns of it when "TX1;" is queued below.
            case SetEffect::Tx:
                tx = intOf(enc->stored);
                break;
            case SetEffect::Mic:
                if (!isVoiceMode(mode)) {
                    state[key] = enc->stored;
                    echo[key] = enc->stored;
                    lk.unlock();
                    update(std::move(echo));
                    return true;
                }
                break;
            // Empty until the radio's read-back says what it took.
            case SetEffect::Menu:
                enc->stored = value.is_string() ? value : Json("");
                holdKey = false;
                break;
            case SetEffect::None:
                break;
        }
        state[key] = std::move(enc->stored);
        if (holdKey) hold[key] = now + kSetHold;
        echo[key] = state[key];
        cmd = std::move(enc->cmd);
        // Queued under the same lock as the state change: a close or a cut in between would
        // otherwise miss a keying command.
        queueLocked(key, cmd, SendQueue::Admit::Always, who);
    }
    update(std::move(echo));
    return true;
}

bool Engine::Impl::act(const std::string& name, const Json& args, const Keyer& who) {
    auto enc = encodeAct(name, args);
    if (!enc) return false;
    if (enc->powerOn) {
        powerOn();
        return true;
    }
    return enc->cmd.empty() || queue("", enc->cmd, SendQueue::Admit::IfRoom, who);
}

void Engine::Impl::powerOn() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lk(mu);
        if (stop || closing) return;
        // One sequence at a time: a page that keeps pressing must not pile up threads until
        // the link closes, and a second press during the wake pause adds nothing.
        if (powerOnBusy) return;
        powerOnBusy = true;
        ended.swap(helpers);  // earlier sequences, all past their last step
        try {
            // A sleeping radio needs a dummy byte to wake before it takes the power-on command.
            helpers.emplace_back([this] {
                port->write(";");
                if (!waitHalt(kPowerOnWake)) port->write("PS1;");
                std::lock_guard l(mu);
                powerOnBusy = false;
            });
        } catch (const std::system_error&) {
            powerOnBusy = false;  // no thread to be had: the press is lost, the link goes on
        }
    }
    for (auto& t : ended) t.join();
}

}  // namespace tav

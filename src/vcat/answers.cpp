#include "vcat/answers.h"

#include "cat/commands.h"
#include "cat/decode.h"
#include "cat/polls.h"
#include "cat/tables.h"
#include "cat/transmitter.h"
#include "util/strf.h"

namespace tav::vcat {
namespace {

const Json* find(const StateMap& st, const char* key) {
    auto it = st.find(key);
    return it == st.end() ? nullptr : &it->second;
}

long long number(const StateMap& st, const char* key) {
    const Json* v = find(st, key);
    return v ? intOf(*v) : 0;
}

bool flag(const StateMap& st, const char* key) {
    const Json* v = find(st, key);
    return v && boolOf(*v);
}

std::string text(const StateMap& st, const char* key) {
    const Json* v = find(st, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

VfoView vfoView(const StateMap& st) {
    return {text(st, "modeA"), flag(st, "narrow"), text(st, "modeB"), flag(st, "narrowB")};
}

// The set-command encoders write a value the way the radio reports it, so the first command
// of a setting's encoding is the radio's answer to the query for it, when the decoders agree
// that this line answers exactly that query.
std::optional<std::string> fromState(std::string_view query, const StateMap& st) {
    const SetContext ctx{isSsbMode(text(st, "modeA")), isSsbMode(text(st, "modeB")),
                         flag(st, "clarRx"), flag(st, "clarTx")};
    const VfoView vfo = vfoView(st);
    for (const auto& [key, value] : st) {
        auto enc = encodeSet(key, value, ctx);
        if (!enc) continue;
        std::string_view line = std::string_view(enc->cmd).substr(0, enc->cmd.find(';'));
        if (replyPrefix(line) != query || !decodeReply(line, vfo).contains(key)) continue;
        return std::string(line) + ";";
    }
    return std::nullopt;
}

Answer reply(std::string text) {
    Answer a;
    a.reply = std::move(text);
    return a;
}

Answer ask() {
    Answer a;
    a.route = Route::Ask;
    return a;
}

Answer setting(std::string key, Json value) {
    Answer a;
    a.sets.emplace_back(std::move(key), std::move(value));
    return a;
}

Answer action(std::string name, Json args = Json::object()) {
    Answer a;
    a.act = std::move(name);
    a.actArgs = std::move(args);
    return a;
}

// --- commands answered or carried out here --------------------------------------------------

struct Call {
    std::string_view cmd;
    std::string_view body;  // what follows the row's letters
    const StateMap& st;
};

// The engine keeps the radio silent (AI0): a client's own choice would be lost on the radio.
Answer autoInfo(const Call& c) {
    return c.body.empty() ? reply("AI0;") : Answer{};
}

Answer identity(const Call& c) {
    std::string id = text(c.st, "radioId");
    return id.empty() ? ask() : reply("ID" + id + ";");
}

Answer power(const Call& c) {
    if (c.body.empty()) return reply("PS1;");
    if (c.body == "0") return action("powerOff");
    if (c.body == "1") return action("powerOn");
    return reply(std::string(kRefused));
}

Answer vfoInfo(const Call& c) {
    const bool a = c.cmd == "IF";
    const Json* freq = find(c.st, a ? "freqA" : "freqB");
    auto mode = modeChar(text(c.st, a ? "modeA" : "modeB"));
    if (!freq || !mode) return ask();
    return reply(std::string(c.cmd) +
                 vfoInfoBody(intOf(*freq), number(c.st, "clarOffset"), flag(c.st, "clarRx"),
                             flag(c.st, "clarTx"), *mode) +
                 ";");
}

// Transmitting on VFO B is what the program calls split.
Answer txVfo(const Call& c) {
    if (c.body.empty()) return reply(flag(c.st, "split") ? "FT1;" : "FT0;");
    if (c.body == "0" || c.body == "1") return setting("split", c.body == "1");
    return reply(std::string(kRefused));
}

// The S-meter's calibration read backwards: the reading the radio would give for the level.
Answer sMeter(const Call& c) {
    const Json* db = find(c.st, "sDb");
    if (!db || !db->is_number()) return ask();
    const double raw = rawReading(kSMeterPoints, db->get<double>());
    return reply(strf("SM0%03d", static_cast<int>(raw + 0.5)) + ";");
}

// Hamlib's FT-710 backend leaves out the fixed digit: "SH016" for "SH0016".
Answer shortWidth(const Call& c) {
    auto n = parseInt(c.body);
    if (!n) return reply(std::string(kRefused));
    return setting(c.cmd[2] == '0' ? "widthIdx" : "widthIdxB", *n);
}

Answer band(const Call& c) {
    auto n = parseInt(c.body);
    for (const Band& b : kBands)
        if (n && b.code == *n) return action("band", {{"c", std::string(b.label)}});
    return reply(std::string(kRefused));
}

Answer menu(const Call& c) {
    std::string key = "m" + std::string(c.body);
    const Json* v = find(c.st, key.c_str());
    if (!v || !v->is_string()) return ask();
    return reply("EX" + std::string(c.body) + v->get<std::string>() + ";");
}

struct Row {
    std::string_view letters;
    int body;  // exact length of what follows the letters
    Answer (*run)(const Call&) = nullptr;
    const char* act = nullptr;  // or: this action of the engine
};

const Row kRows[] = {
    {"AI", 0, autoInfo},
    {"AI", 1, autoInfo},
    {"ID", 0, identity},
    {"PS", 0, power},
    {"PS", 1, power},
    {"IF", 0, vfoInfo},
    {"OI", 0, vfoInfo},
    {"FT", 0, txVfo},
    {"FT", 1, txVfo},
    {"SM0", 0, sMeter},
    {"SH0", 2, shortWidth},
    {"SH1", 2, shortWidth},
    {"BS", 2, band},
    {"EX", 4, menu},
    {"SV", 0, nullptr, "swap"},
    {"AB", 0, nullptr, "aToB"},
    {"BA", 0, nullptr, "bToA"},
    {"ZI", 0, nullptr, "zeroIn"},
    {"BU0", 0, nullptr, "bandUp"},
    {"BD0", 0, nullptr, "bandDown"},
    {"RC", 0, nullptr, "clarClear"},
};

bool wellFormed(std::string_view cmd) {
    return cmd.size() >= 2 && cmd[0] >= 'A' && cmd[0] <= 'Z' && cmd[1] >= 'A' && cmd[1] <= 'Z';
}

}  // namespace

Answer answer(std::string_view cmd, const StateMap& st) {
    if (!wellFormed(cmd)) return reply(std::string(kRefused));
    for (const Row& r : kRows) {
        if (!cmd.starts_with(r.letters) || cmd.size() != r.letters.size() + r.body) continue;
        if (r.act) return action(r.act);
        return r.run({cmd.substr(0, r.letters.size()), cmd.substr(r.letters.size()), st});
    }
    if (auto line = fromState(cmd, st)) return reply(std::move(*line));
    if (isRead(cmd)) return ask();

    // A setting the program knows reads like the radio's report of it.
    Answer set;
    const SetContext ctx{};
    for (auto& [key, value] : decodeReply(cmd, vfoView(st)))
        if (encodeSet(key, value, ctx)) set.sets.emplace_back(key, value);
    if (!set.sets.empty()) return set;

    // Unknown: a bare command (two letters, perhaps a selector digit) is taken for a query;
    // a keying command ("MX1") never is: the radio answers nothing to it.
    Answer pass;
    pass.route = cmd.size() <= 3 && !txCommand(cmd) ? Route::Ask : Route::Send;
    return pass;
}

// --- splitting ------------------------------------------------------------------------------

void CommandSplitter::feed(std::string_view bytes, std::vector<std::string>& out) {
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c == ';') {
            if (bad_ || !cur_.empty()) out.push_back(bad_ ? std::string() : cur_);
            reset();
        } else if ((c == ' ' || c == '\r' || c == '\n') && cur_.empty()) {
            // between commands: line ends some programs add
        } else if (c < 32 || c > 126 || cur_.size() >= kMaxCommand) {
            bad_ = true;
        } else if (!bad_) {
            cur_.push_back(static_cast<char>(c));
        }
    }
}

void CommandSplitter::reset() {
    cur_.clear();
    bad_ = false;
}

}  // namespace tav::vcat

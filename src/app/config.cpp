#include "app/config.h"

#include <limits>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "util/numbers.h"

namespace tav {
namespace {

// Keeps the page's own key order inside "ui" and "memories".
using OJson = nlohmann::ordered_json;

bool takeInt(const OJson& v, int& out) {
    if (!v.is_number_integer()) return false;  // reals and text keep the default
    const auto n = num::fromJson(v, num::Rounding::TowardZero);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(*n);
    return true;
}

}  // namespace

bool nestingWithin(std::string_view json, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

namespace {

// A raw JSON value kept as text ("ui", "memories").
struct RawText {
    std::string Config::*member;
};

// One persisted setting. Written to the file when `always`, or when not empty, zero, off or
// absent; the page's settings may change it when `fromPage`; the page is shown `zeroShownAs`
// for a number left at 0 (a default port).
struct Field {
    const char* key;
    std::variant<std::string Config::*, int Config::*, bool Config::*,
                 std::optional<bool> Config::*, RawText>
        member;
    bool always = false;
    bool fromPage = true;
    int zeroShownAs = 0;
};

// The file's order.
const Field kFields[] = {
    {"port", &Config::port, true, false},
    {"baud", &Config::baud, true, false},
    {"rts", &Config::rts, true},
    {"dtr", &Config::dtr, true},
    {"autoConnect", &Config::autoConnect, true},
    {"txTimeout", &Config::txTimeout, true},
    {"ft4222Lib", &Config::ft4222Lib},
    {"scopeOffset", &Config::scopeOffset},
    {"rigctlOn", &Config::rigctlOn},  // absent: on
    {"rigctlPort", &Config::rigctlPort, false, true, kDefaultRigctlPort},
    {"flrigOn", &Config::flrigOn},
    {"flrigPort", &Config::flrigPort, false, true, kDefaultFlrigPort},
    {"vcatOn", &Config::vcatOn},
    {"vcatPort", &Config::vcatPort},
    {"ui", RawText{&Config::ui}, false, false},
    {"memories", RawText{&Config::memories}, false, false},
};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string encodeConfig(const Config& cfg) {
    std::string out = "{";
    const auto member = [&](const char* key, const std::string& valueText) {
        out += out.size() == 1 ? "\n  " : ",\n  ";
        out += OJson(key).dump();
        out += ": ";
        out += valueText;
    };
    for (const Field& f : kFields) {
        const auto value = [&](bool present, const OJson& v) {
            if (f.always || present)
                member(f.key, v.dump(-1, ' ', false, OJson::error_handler_t::replace));
        };
        std::visit(Overloaded{
                       [&](std::string Config::*m) { value(!(cfg.*m).empty(), cfg.*m); },
                       [&](int Config::*m) { value(cfg.*m != 0, cfg.*m); },
                       [&](bool Config::*m) { value(cfg.*m, cfg.*m); },
                       [&](std::optional<bool> Config::*m) {
                           value((cfg.*m).has_value(), (cfg.*m).value_or(false));
                       },
                       // Written as stored; one that is not JSON, or nests so deep that the
                       // file would not be read back, would spoil the whole file.
                       [&](RawText r) {
                           const std::string& text = cfg.*r.member;
                           if (!text.empty() && nestingWithin(text, kMaxJsonDepth - 1) &&
                               OJson::accept(text))
                               member(f.key, text);
                       },
                   },
                   f.member);
    }
    out += "\n}";
    return out;
}

namespace {

// One field's value into `cfg`, from the file or from the page: the two differ only in how a
// number becomes an int and in whether raw JSON text is taken.
template <class J, class ReadInt, class ReadRaw>
void readField(const J& v, const Field& f, Config& cfg, ReadInt readInt, ReadRaw readRaw) {
    const auto flag = [&](auto& out) {
        if (v.is_boolean()) out = v.template get<bool>();
    };
    std::visit(Overloaded{
                   [&](std::string Config::*m) {
                       if (v.is_string()) cfg.*m = v.template get<std::string>();
                   },
                   [&](int Config::*m) { readInt(v, cfg.*m); },
                   [&](bool Config::*m) { flag(cfg.*m); },
                   [&](std::optional<bool> Config::*m) { flag(cfg.*m); },
                   [&](RawText r) { readRaw(v, cfg.*r.member); },
               },
               f.member);
}

}  // namespace

bool decodeConfig(const std::string& text, Config& cfg) {
    if (!nestingWithin(text, kMaxJsonDepth)) return false;
    const OJson j = OJson::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    for (const Field& f : kFields) {
        const auto it = j.find(f.key);
        if (it == j.end()) continue;
        readField(
            *it, f, cfg, [](const OJson& v, int& out) { takeInt(v, out); },
            [](const OJson& v, std::string& out) {
                out = v.dump(-1, ' ', false, OJson::error_handler_t::replace);
            });
    }
    return true;
}

void applyPageConfig(const Json& data, Config& cfg) {
    if (!data.is_object()) return;
    for (const Field& f : kFields) {
        const auto it = data.find(f.key);
        if (!f.fromPage || it == data.end()) continue;
        readField(
            *it, f, cfg,
            // The page's numbers may be reals.
            [](const Json& v, int& out) {
                if (v.is_number())
                    out = num::intFromReal(v.get<double>(), num::Rounding::TowardZero);
            },
            [](const Json&, std::string&) {});
    }
}

Json pageConfig(const Config& cfg) {
    Json out = Json::object();
    for (const Field& f : kFields) {
        std::visit(
            Overloaded{
                [&](std::string Config::*m) { out[f.key] = cfg.*m; },
                [&](int Config::*m) {
                    out[f.key] = cfg.*m == 0 && f.zeroShownAs != 0 ? f.zeroShownAs : cfg.*m;
                },
                [&](bool Config::*m) { out[f.key] = cfg.*m; },
                [&](std::optional<bool> Config::*m) { out[f.key] = (cfg.*m).value_or(true); },
                [](RawText) {},  // the page has them in "hello" on their own
            },
            f.member);
    }
    return out;
}

}  // namespace tav

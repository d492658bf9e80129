#include "app/config.h"

#include <limits>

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

std::string encodeConfig(const Config& cfg) {
    std::string out = "{";
    const auto member = [&](const char* key, const std::string& valueText) {
        out += out.size() == 1 ? "\n  " : ",\n  ";
        out += OJson(key).dump();
        out += ": ";
        out += valueText;
    };
    const auto value = [&](const char* key, const OJson& v) {
        member(key, v.dump(-1, ' ', false, OJson::error_handler_t::replace));
    };
    value("port", cfg.port);
    value("baud", cfg.baud);
    value("rts", cfg.rts);
    value("dtr", cfg.dtr);
    value("autoConnect", cfg.autoConnect);
    value("txTimeout", cfg.txTimeout);
    if (!cfg.ft4222Lib.empty()) value("ft4222Lib", cfg.ft4222Lib);
    if (cfg.scopeOffset != 0) value("scopeOffset", cfg.scopeOffset);
    if (cfg.rigctlOn) value("rigctlOn", *cfg.rigctlOn);
    if (cfg.rigctlPort != 0) value("rigctlPort", cfg.rigctlPort);
    if (cfg.flrigOn) value("flrigOn", true);
    if (cfg.flrigPort != 0) value("flrigPort", cfg.flrigPort);
    if (cfg.vcatOn) value("vcatOn", true);
    if (!cfg.vcatPort.empty()) value("vcatPort", cfg.vcatPort);
    // Raw values are written as stored; one that is not JSON, or nests so deep that the file
    // would not be read back, would spoil the whole file.
    const auto raw = [&](const char* key, const std::string& text) {
        if (!text.empty() && nestingWithin(text, kMaxJsonDepth - 1) && OJson::accept(text))
            member(key, text);
    };
    raw("ui", cfg.ui);
    raw("memories", cfg.memories);
    out += "\n}";
    return out;
}

bool decodeConfig(const std::string& text, Config& cfg) {
    if (!nestingWithin(text, kMaxJsonDepth)) return false;
    const OJson j = OJson::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    const auto str = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    const auto boolean = [&](const char* key, bool& out) {
        auto it = j.find(key);
        if (it != j.end() && it->is_boolean()) out = it->get<bool>();
    };
    const auto integer = [&](const char* key, int& out) {
        auto it = j.find(key);
        if (it != j.end()) takeInt(*it, out);
    };
    const auto raw = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it != j.end()) out = it->dump(-1, ' ', false, OJson::error_handler_t::replace);
    };
    str("port", cfg.port);
    integer("baud", cfg.baud);
    boolean("rts", cfg.rts);
    boolean("dtr", cfg.dtr);
    boolean("autoConnect", cfg.autoConnect);
    integer("txTimeout", cfg.txTimeout);
    str("ft4222Lib", cfg.ft4222Lib);
    integer("scopeOffset", cfg.scopeOffset);
    if (auto it = j.find("rigctlOn"); it != j.end() && it->is_boolean())
        cfg.rigctlOn = it->get<bool>();
    integer("rigctlPort", cfg.rigctlPort);
    boolean("flrigOn", cfg.flrigOn);
    integer("flrigPort", cfg.flrigPort);
    boolean("vcatOn", cfg.vcatOn);
    str("vcatPort", cfg.vcatPort);
    raw("ui", cfg.ui);
    raw("memories", cfg.memories);
    return true;
}

}  // namespace tav

// The page's messages: decoding, dispatch by type, settings, actions and the "hello" record.
#include "app/page_protocol.h"

#include <algorithm>
#include <chrono>

#include "app/app_log.h"
#include "app/config_store.h"
#include "app/radio_link.h"
#include "app/scope_service.h"
#include "app/station_servers.h"
#include "app/log.h"
#include "app/version.h"
#include "app/ws_client.h"
#include "cat/commands.h"
#include "cat/engine.h"
#include "cat/tables.h"
#include "util/numbers.h"
#include "util/strf.h"

namespace tav {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Returns a reference into `msg` or to `fallback` itself, so both must outlive the result; a
// temporary fallback would leave it dangling.
const std::string& textOr(const Json& msg, const char* key, const std::string& fallback) {
    auto it = msg.find(key);
    return it != msg.end() && it->is_string() ? it->get_ref<const std::string&>() : fallback;
}

// Lives as long as the program, so a reference textOr() returns to it stays valid.
const std::string kEmpty;

}  // namespace

// Turns each integer into a double, at any depth: {"v":3} becomes {"v":3.0}. Strings, booleans and
// null pass unchanged. It recurses once per level, which the nesting check in onMessage() bounds
// for page messages.
Json numbersAsReals(Json v) {
    if (v.is_number_integer()) return Json(v.get<double>());
    if (v.is_structured())
        for (auto& child : v) child = numbersAsReals(std::move(child));
    return v;
}

// Two commands, date then time: 2026-03-05 14:03:07 gives "DT020260305;DT1140307;". std::tm counts
// years from 1900 and months from 0, hence the additions.
std::string clockCommand(const std::tm& t) {
    return strf("DT0%04d%02d%02d;DT1%02d%02d%02d;", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
}

PageProtocol::PageProtocol(ConfigStore& settings, AppLog& log, RadioLink& link, ScopeService& scope,
                           StationServers& servers, std::function<void()> quit)
    : settings_(settings),
      log_(log),
      link_(link),
      scope_(scope),
      servers_(servers),
      quit_(std::move(quit)) {}

// ---- dispatch

const PageProtocol::Message PageProtocol::kMessages[] = {
    {"set", &PageProtocol::onSet, false},
    {"act", &PageProtocol::onAct, false},
    {"raw", &PageProtocol::onRaw, false},
    {"monitor", &PageProtocol::onMonitor, false},
    {"config", &PageProtocol::onConfig, false},
    {"scope", &PageProtocol::onScope, false},
    {"ports", &PageProtocol::onPorts, false},
    {"detect", &PageProtocol::onDetect, true},
    {"connect", &PageProtocol::onConnect, true},
    {"disconnect", &PageProtocol::onDisconnect, true},
    {"demo", &PageProtocol::onDemo, true},
    {"quit", &PageProtocol::onQuit, false},
    // Not on the link thread: the detection it stops holds that thread.
    {"detectCancel", &PageProtocol::onDetectCancel, false},
};

void PageProtocol::onMessage(const std::string& bytes, const Keyer& from) {
    // Deeper nesting has no use here and would overflow the stack of any walk over it.
    if (!nestingWithin(bytes, kMaxJsonDepth)) return;
    // With exceptions off, malformed text yields a discarded value, which the object test below
    // turns away.
    Json msg = Json::parse(bytes, nullptr, false);
    if (!msg.is_object()) return;  // also a text that is not JSON (discarded)
    const std::string& t = textOr(msg, "t", kEmpty);
    // These two bypass the table because they need the original bytes, not the parsed message,
    // whose members are sorted.
    if (t == "ui" || t == "memories") {
        storePageValue(t == "ui" ? &Config::ui : &Config::memories, bytes);
        return;
    }
    // A type that matches no row is ignored without an answer.
    for (const auto& row : kMessages) {
        if (t != row.t) continue;
        // Rows marked `own` go to the link thread. The closure takes the message by move and
        // `from` by copy, since both must survive this call.
        if (!row.own) {
            (this->*row.handle)(msg, from);
        } else {
            // Link operations take seconds; the page's reader goes on meanwhile.
            link_.postLink(
                [this, h = row.handle, m = std::move(msg), from] { (this->*h)(m, from); });
        }
        // The loop must end here: `t` refers into `msg`, which may just have been moved away.
        return;
    }
}

void PageProtocol::onSet(const Json& msg, const Keyer& from) {
    auto v = msg.find("v");
    // A missing "v" is passed on as null.
    handleSet(textOr(msg, "k", kEmpty), numbersAsReals(v != msg.end() ? *v : Json()), from);
}

void PageProtocol::onAct(const Json& msg, const Keyer& from) {
    // The whole message goes along, so an action can read its own members beside "a".
    handleAct(textOr(msg, "a", kEmpty), numbersAsReals(msg), from);
}

void PageProtocol::onRaw(const Json& msg, const Keyer& from) {
    auto c = msg.find("c");
    if (c == msg.end() || !c->is_string()) return;
    link_.withEngine([&](Engine& e) {
        if (!e.send(c->get_ref<const std::string&>(), from))
            log_.logf("console : file d'envoi pleine, commande refusée");
    });
}

void PageProtocol::onMonitor(const Json& msg, const Keyer&) {
    auto on = msg.find("on");
    // The type is tested before get<bool>(), which throws on another type. An absent or
    // non-boolean "on" switches the monitor off.
    bool flag = on != msg.end() && on->is_boolean() && on->get<bool>();
    link_.withEngine([&](Engine& e) { e.setMonitor(flag); });
}

void PageProtocol::storePageValue(std::string Config::*field, const std::string& bytes) {
    // Parsed again keeping member order: the page's own order is what it gets back.
    const OrderedJson msg = OrderedJson::parse(bytes, nullptr, false);
    auto d = msg.find("data");
    if (d == msg.end()) return;
    std::string text = d->dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    // The limit applies to the compact text that would be stored, so spacing in the page's message
    // does not count. An oversized value leaves the previous one in place.
    if (text.size() > kMaxBlobBytes) {
        log_.logf("réglages de la page refusés : %zu octets (au plus %zu)", text.size(),
                  kMaxBlobBytes);
        return;
    }
    settings_.set(field, std::move(text));
    settings_.saveConfig();
}

void PageProtocol::onConfig(const Json& msg, const Keyer&) {
    auto d = msg.find("data");
    settings_.applyConfig(d != msg.end() ? *d : Json());
}

void PageProtocol::onScope(const Json& msg, const Keyer&) {
    const std::string& lib = textOr(msg, "lib", kEmpty);
    // Saved with the next change of the configuration.
    if (!lib.empty()) settings_.set(&Config::ft4222Lib, lib);
    scope_.scopeCmd(textOr(msg, "a", kEmpty));
}

void PageProtocol::onPorts(const Json&, const Keyer&) {
    link_.sendPorts();
}
void PageProtocol::onDetect(const Json&, const Keyer&) {
    link_.detect();
}
void PageProtocol::onDetectCancel(const Json&, const Keyer&) {
    link_.cancelDetect();
}

void PageProtocol::onConnect(const Json& msg, const Keyer&) {
    int baud;
    auto b = msg.find("baud");
    // A numeric baud is cut toward zero, so 38400.9 gives 38400; anything else falls back to the
    // configured rate.
    if (b != msg.end() && b->is_number()) {
        baud = num::intFromReal(b->get<double>(), num::Rounding::TowardZero);
    } else {
        baud = settings_.get(&Config::baud);
    }
    link_.connect(textOr(msg, "port", kEmpty), baud);
}

void PageProtocol::onDisconnect(const Json&, const Keyer&) {
    link_.disconnect();
}
void PageProtocol::onDemo(const Json&, const Keyer&) {
    link_.startDemo();
}
void PageProtocol::onQuit(const Json&, const Keyer&) {
    quit_();
}

// ---- settings and actions

void PageProtocol::handleSet(const std::string& key, const Json& value, const Keyer& from) {
    // The page's own scope display settings; the radio has nothing to do with them.
    if (key == "scopeLevel" || key == "scopeSpeed") return;
    // No return here: the span is applied to the scope and the setting still goes to the engine
    // below. The scope's index is cut toward zero, then held within 0 to 9, so 3.7 gives 3 and 12
    // gives 9. A value that does not convert skips the scope only.
    if (key == "scopeSpan") {
        if (auto idx = num::fromJson(value, num::Rounding::TowardZero))
            scope_.setScopeSpan(static_cast<int>(std::clamp(*idx, 0LL, 9LL)));
    }
    link_.withEngine([&](Engine& e) { e.set(key, value, from); });
}

namespace {

// An action handled here by name, ahead of the engine's own. `run` is a plain function pointer, so
// its lambdas can capture nothing and get what they need as arguments.
struct AppAction {
    const char* name;
    void (*run)(RadioLink& link, AppLog& log);
};

const AppAction kAppActions[] = {
    {"scuLanOn",
     [](RadioLink& link, AppLog& log) {
         link.withEngine([](Engine& e) { e.act("scuLanOn", Json::object()); });
         log.logf("SCU-LAN10 activé — éteignez puis rallumez le poste.");
     }},
    {"syncClock",
     [](RadioLink& link, AppLog&) {
         // The clock is read once, so the date and time commands agree even across midnight.
         const std::tm now =
             localTime(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
         const std::string cmd = clockCommand(now);
         link.withEngine([&](Engine& e) { e.send(cmd); });
     }},
};

}  // namespace

void PageProtocol::handleAct(const std::string& name, const Json& msg, const Keyer& from) {
    // A name found in this table never reaches the engine through the general call below; a table
    // entry calls the engine itself where it needs to.
    for (const auto& a : kAppActions) {
        if (name == a.name) {
            a.run(link_, log_);
            return;
        }
    }
    link_.withEngine([&](Engine& e) { e.act(name, msg, from); });
}

// ---- hello

void PageProtocol::sendHello(const std::shared_ptr<Client>& c) {
    const auto [ui, memories] = settings_.get(&Config::ui, &Config::memories);
    // Holding the shared_ptr keeps this engine alive until its snapshot is taken, even if the link
    // lets go of it meanwhile.
    std::shared_ptr<Engine> e = link_.engine();
    std::vector<std::string> logs = log_.lines();
    Json msg = Json::object();
    msg["t"] = "hello";
    msg["version"] = kVersion;
    msg["tables"] = tablesJSON();
    msg["tables"]["ranges"] = settingRanges();
    msg["config"] = settings_.configForJS();
    msg["conn"] = link_.connStatus();
    msg["scope"] = scope_.scopeStatus();
    // Without an engine the page gets an empty object, not null.
    msg["state"] = e ? Json(e->snapshot()) : Json::object();
    msg["rigctl"] = servers_.rigStatus();
    msg["flrig"] = servers_.flrigStatus();
    msg["vcat"] = servers_.vcatStatus();
    msg["logs"] = std::move(logs);
    // The stored values go in as text, so their member order is the page's, not sorted.
    const auto valid = [](const std::string& text) {
        // The stored text is spliced in unparsed, so one malformed value would make the whole
        // record unreadable. Depth is checked first, as for incoming messages.
        return nestingWithin(text, kMaxJsonDepth) && OrderedJson::accept(text);
    };
    std::string text;
    try {
        text = msg.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return;
    }
    // The object already has members, so reopening it and adding a comma stays valid:
    // {"t":"hello"} becomes {"t":"hello","ui":null,"memories":[]}.
    text.pop_back();  // the closing brace
    text += ",\"ui\":";
    text += ui.empty() || !valid(ui) ? "null" : ui;
    text += ",\"memories\":";
    // Nothing stored gives an empty list, while stored text that fails the check gives null, so
    // the two cases stay distinct. For "ui" both give null.
    text += memories.empty() ? "[]" : valid(memories) ? memories : "null";
    text += '}';
    // Queued on this one page directly, without going through the hub.
    c->deliver(WsMsg{WsMsg::Type::Text, std::make_shared<const std::string>(std::move(text))});
}

}  // namespace tav

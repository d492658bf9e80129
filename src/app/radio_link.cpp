#include "app/radio_link.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

#include "app/app_log.h"
#include "app/config_store.h"
#include "app/link_worker.h"
#include "app/page_hub.h"
#include "cat/engine.h"
#include "cat/probe.h"
#include "sim/sim_radio.h"
#include "util/strf.h"
#include "util/text.h"

namespace tav {

namespace {

constexpr const char* kRadioName = "FT-710";
constexpr const char* kDemoName = "FT-710 virtuel";
constexpr int kDemoBaud = 38400;  // pacing only
constexpr int kUnsetBaud = 9600;  // what a port opened at speed 0 runs at

constexpr std::array<int, 5> kDetectSpeeds{38400, 19200, 9600, 57600, 4800};
constexpr auto kProbeTimeout = std::chrono::milliseconds(500);
// Found in the product text or serial number of the FT-710's CP210x bridge.
constexpr std::array<const char*, 3> kLikelyMarks{"cp210", "silicon", "enhanced"};

// The code beside an open error's words, from which the page words it in its language; the
// system's own message goes as "system" with the message itself as the detail.
struct OpenErrorCode {
    const char* text;
    const char* code;
};
constexpr std::array<OpenErrorCode, 4> kOpenErrorCodes{{
    {platform::kSerialAccessDenied, "accessDenied"},
    {"Serial port not found", "notFound"},
    {"Serial port busy", "busy"},
    {"Invalid serial port", "invalid"},
}};

void addOpenErrorCode(Json& d, const std::string& error) {
    const auto hit = std::ranges::find_if(kOpenErrorCodes,
                                          [&](const OpenErrorCode& c) { return error == c.text; });
    d["errorCode"] = hit != kOpenErrorCodes.end() ? hit->code : "system";
    if (hit == kOpenErrorCodes.end()) d["errorDetail"] = error;
}

Json portJSON(const PortInfo& p) {
    Json j = Json::object();
    j["name"] = p.name;
    if (!p.kind.empty()) j["kind"] = p.kind;
    if (p.likely) j["likely"] = true;
    if (!p.comments.empty()) j["comments"] = p.comments;
    if (!p.product.empty()) j["product"] = p.product;
    if (p.usb) j["usb"] = true;
    return j;
}

}  // namespace

RadioLink::RadioLink(ConfigStore& settings, PageHub& pages, AppLog& log,
                     std::function<void()> changed, std::function<bool()> ending)
    : settings_(settings),
      pages_(pages),
      log_(log),
      changed_(std::move(changed)),
      ending_(std::move(ending)) {}

// ---- the link thread

bool RadioLink::postLink(std::function<void()> op) {
    std::shared_ptr<LinkWorker> w;
    std::string error;
    {
        std::lock_guard lk(mu_);
        if (linksStopped_) return false;
        if (!linkWorker_) {
            try {
                linkWorker_ = std::make_shared<LinkWorker>();
            } catch (const std::system_error& e) {
                error = e.what();
            }
        }
        w = linkWorker_;
    }
    if (!w) {
        // No thread to be had (a process limit): the operation is dropped, not the program.
        log_.logf("opération de liaison impossible (%s)", error.c_str());
        return false;
    }
    return w->post(std::move(op));
}

void RadioLink::stopLinks() {
    std::shared_ptr<LinkWorker> w;
    {
        std::lock_guard lk(mu_);
        linksStopped_ = true;
        w = linkWorker_;
    }
    if (w) w->stop();
}

// The program is ending (or handing over to a new copy): a long link operation gives up.
bool RadioLink::linksEnding() {
    if (ending_()) return true;
    std::lock_guard lk(mu_);
    return linksStopped_;
}

// ---- connect, demonstration, disconnect

void RadioLink::connect(const std::string& port, int baud) {
    Turn::Hold link(linkTurn_);
    disconnectLocked();
    // The port runs at 9600 when asked for no speed; the engine's pacing must know it.
    if (baud <= 0) baud = kUnsetBaud;
    const SerialAccess s = serialAccess();
    const auto [rts, dtr] = settings_.get(&Config::rts, &Config::dtr);
    std::string error;
    std::unique_ptr<ByteStream> stream = s.open(port, baud, rts, dtr, error);
    if (!stream) {
        Json d{{"port", port},
               {"baud", baud},
               {"connected", false},
               {"alive", false},
               {"error", "ouverture impossible : " + error}};
        addOpenErrorCode(d, error);
        pages_.broadcast(Json{{"t", "conn"}, {"d", std::move(d)}});
        // The fix lies outside the program: said in the log too, where a console user looks.
        if (error == platform::kSerialAccessDenied)
            log_.logLine(strf("Connexion CAT impossible sur %s : %s", port.c_str(), error.c_str()));
        return;
    }
    auto e = std::make_shared<Engine>(std::move(stream), kRadioName, baud, false);
    settings_.setLink(port, baud);
    attachEngine(e);
    settings_.saveConfig();
    e->start();
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
    log_.logf("Connexion CAT : %s, %d bauds", port.c_str(), baud);
    changed_();
}

void RadioLink::startDemo() {
    Turn::Hold link(linkTurn_);
    disconnectLocked();
    auto e = std::make_shared<Engine>(std::make_unique<SimRadio>(), kDemoName, kDemoBaud, true);
    attachEngine(e);
    e->start();
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
    log_.logf("Mode démo : poste virtuel FT-710");
    changed_();
}

void RadioLink::disconnect() {
    Turn::Hold link(linkTurn_);
    disconnectLocked();
}

void RadioLink::disconnectLocked() {
    std::shared_ptr<Engine> old;
    {
        std::lock_guard lk(mu_);
        old = std::move(eng_);
        eng_ = nullptr;
    }
    if (old) old->close();  // outside mu_: it may write "TX0;" and waits for the threads
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
}

void RadioLink::attachEngine(const std::shared_ptr<Engine>& e) {
    std::weak_ptr<Engine> which = e;
    EngineCallbacks cb;
    cb.update = [this](StateMap changed) {
        pages_.broadcast(Json{{"t", "upd"}, {"d", Json(std::move(changed))}});
    };
    cb.traffic = [this](const std::string& dir, const std::string& line) {
        pages_.broadcast(Json{{"t", "traffic"}, {"dir", dir}, {"m", line}});
    };
    cb.logf = [this](const std::string& line) { log_.logLine(line); };
    cb.alive = [this](bool) { pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}}); };
    cb.lost = [this, which](const std::string& error) { onLost(which, error); };
    e->setCallbacks(std::move(cb));
    // Made current only now: a page's setting may reach it at once, and calls its callbacks.
    {
        std::lock_guard lk(mu_);
        eng_ = e;
    }
    // Read after: a change of the limit meanwhile already finds this engine current.
    e->setTxLimit(std::chrono::seconds(settings_.get(&Config::txTimeout)));
}

void RadioLink::onLost(const std::weak_ptr<Engine>& which, const std::string& error) {
    log_.logf("CAT : liaison perdue (%s)", error.c_str());
    // On the engine's reader thread: the close happens on the link thread, so that the reader
    // never waits behind a link operation that is itself closing this engine.
    postLink([this, which] {
        Turn::Hold link(linkTurn_);
        // A link replaced meanwhile was closed by whoever replaced it.
        if (auto current = engine(); current && current == which.lock()) disconnectLocked();
    });
}

void RadioLink::closeEngine() {
    std::shared_ptr<Engine> e;
    {
        std::lock_guard lk(mu_);
        e = std::move(eng_);
    }
    if (e) e->close();
}

// ---- the current engine

std::shared_ptr<Engine> RadioLink::engine() {
    std::lock_guard lk(mu_);
    return eng_;
}

EngineProvider RadioLink::engineProvider() {
    return [this] { return engine(); };
}

// The engine is called with the lock released: its calls take its own lock and may block.
void RadioLink::withEngine(const std::function<void(Engine&)>& op) {
    if (auto e = engine()) op(*e);
}

Json RadioLink::connStatus() {
    std::shared_ptr<Engine> e = engine();
    const auto [port, baud] = settings_.get(&Config::port, &Config::baud);
    Json d = Json::object();
    d["port"] = port;
    d["baud"] = baud;
    d["connected"] = e != nullptr;
    d["alive"] = e ? e->alive() : false;
    if (e) {
        d["demo"] = e->demo;
        if (e->demo) d["port"] = "démo";
    }
    return d;
}

// ---- serial ports and detection

void RadioLink::setSerialAccess(SerialAccess s) {
    std::lock_guard lk(mu_);
    serial_ = std::move(s);
}

RadioLink::SerialAccess RadioLink::serialAccess() {
    std::lock_guard lk(mu_);
    return serial_;
}

std::vector<PortInfo> RadioLink::listPorts() {
    const SerialAccess s = serialAccess();
    std::vector<PortInfo> out;
    auto entries = s.list ? s.list() : std::vector<platform::SerialPortEntry>{};
    if (entries.empty()) {
        if (s.listNames)
            for (auto& name : s.listNames()) {
                PortInfo p;
                p.name = std::move(name);
                out.push_back(std::move(p));
            }
        return out;
    }
    for (const auto& e : entries) {
        PortInfo p;
        p.name = e.name;
        p.usb = e.usb;
        if (e.usb) {
            p.product = e.product;
            p.comments = e.product;
        }
        std::string text = e.product + " " + e.serial;
        std::ranges::transform(text, text.begin(), asciiLower);
        for (const char* mark : kLikelyMarks) {
            if (text.find(mark) != std::string::npos) {
                p.likely = true;
                p.kind = "cat";
                break;
            }
        }
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PortInfo& a, const PortInfo& b) { return a.name < b.name; });
    return out;
}

void RadioLink::sendPorts() {
    Json list = Json::array();
    for (const auto& p : listPorts()) list.push_back(portJSON(p));
    pages_.broadcast(Json{{"t", "ports"}, {"list", std::move(list)}});
}

// Each port, likely ones first, at each usual speed, until the radio answers its identity.
void RadioLink::detect() {
    Turn::Hold link(linkTurn_);
    // A cancel counts for the search under way only; one sent before it began is dropped.
    detectCancel_ = false;
    disconnectLocked();
    auto ports = listPorts();
    std::stable_partition(ports.begin(), ports.end(), [](const PortInfo& p) { return p.likely; });
    const SerialAccess s = serialAccess();
    const auto [rts, dtr] = settings_.get(&Config::rts, &Config::dtr);
    const int count = static_cast<int>(ports.size());
    int denied = 0;
    for (int i = 0; i < count; ++i) {
        const PortInfo& port = ports[static_cast<size_t>(i)];
        for (int speed : kDetectSpeeds) {
            // Every try may take a probe's whole time-out: quitting must not wait for the rest.
            if (linksEnding()) return;
            if (detectCancel_) {
                pages_.broadcast(Json{{"t", "detect"},
                                      {"result",
                                       {{"found", false},
                                        {"cancelled", true},
                                        {"message", "Détection annulée."},
                                        {"code", "cancelled"}}}});
                return;
            }
            pages_.broadcast(
                Json{{"t", "detecting"},
                     {"d", {{"i", i + 1}, {"n", count}, {"port", port.name}, {"baud", speed}}}});
            std::string error;
            auto stream = s.open(port.name, speed, rts, dtr, error);
            if (!stream) {
                // The speed changes nothing to a permission: the port's other speeds are skipped.
                if (error == platform::kSerialAccessDenied) {
                    ++denied;
                    break;
                }
                continue;
            }
            const std::string id = probe(*stream, kProbeTimeout);
            stream->close();
            if (id.empty()) continue;
            pages_.broadcast(Json{{"t", "detect"},
                                  {"result",
                                   {{"found", true},
                                    {"port", port.name},
                                    {"baud", speed},
                                    {"message", strf("Poste trouvé sur %s à %d bauds (ID %s)",
                                                     port.name.c_str(), speed, id.c_str())},
                                    {"code", "found"},
                                    {"id", id}}}});
            return;
        }
    }
    if (count > 0 && denied == count) {
        // Every port refused this user: the fix is the group, not the cable.
        log_.logLine(strf("Détection : %s", platform::kSerialAccessDenied));
        pages_.broadcast(Json{{"t", "detect"},
                              {"result",
                               {{"found", false},
                                {"message", platform::kSerialAccessDenied},
                                {"code", "accessDenied"}}}});
        return;
    }
    pages_.broadcast(
        Json{{"t", "detect"},
             {"result",
              {{"found", false},
               {"message", "Aucun poste trouvé. Vérifiez le câble et le pilote CP210x."},
               {"code", "notFound"}}}});
}

void RadioLink::cancelDetect() {
    detectCancel_ = true;
}

}  // namespace tav

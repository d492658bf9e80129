#include "app/station_servers.h"

#include "app/app_log.h"
#include "app/config_store.h"
#include "app/page_hub.h"
#include "flrig/server.h"
#include "platform/pty.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "util/net_loop.h"
#include "util/strf.h"
#include "vcat/port.h"

namespace tav {

struct StationServers::Kind {
    const char* t;  // the page's message carrying its status
    void (StationServers::*start)();
    void (StationServers::*stop)();
    Json (StationServers::*status)();
    bool (*on)(const ConfigStore& settings);
};

const StationServers::Kind StationServers::kRigctl{
    "rigctl", &StationServers::startRig, &StationServers::stopRig, &StationServers::rigStatus,
    [](const ConfigStore& s) { return s.get(&Config::rigctlOn).value_or(true); }};
const StationServers::Kind StationServers::kFlrig{
    "flrig", &StationServers::startFlrig, &StationServers::stopFlrig, &StationServers::flrigStatus,
    [](const ConfigStore& s) { return s.get(&Config::flrigOn); }};
const StationServers::Kind StationServers::kVcat{
    "vcat", &StationServers::startVcat, &StationServers::stopVcat, &StationServers::vcatStatus,
    [](const ConfigStore& s) { return s.get(&Config::vcatOn); }};

StationServers::StationServers(NetLoop& net, ConfigStore& settings, PageHub& pages, AppLog& log,
                               EngineProvider engine, std::function<void()> clientLeft)
    : net_(net),
      settings_(settings),
      pages_(pages),
      log_(log),
      engine_(std::move(engine)),
      clientLeft_(std::move(clientLeft)) {}

void StationServers::restart(const Kind& kind) {
    (this->*kind.stop)();
    if (kind.on(settings_))
        (this->*kind.start)();
    else
        pages_.broadcast({{"t", kind.t}, {"d", (this->*kind.status)()}});
}

// ---- rigctl and flrig

namespace {

// The program's side of a server: its log lines, its status to the pages, the idle check when a
// client leaves.
template <class StatusFn>
LocalServerHooks serverHooks(AppLog& log, PageHub& pages, const std::function<void()>& clientLeft,
                             const char* t, StatusFn status) {
    LocalServerHooks hooks;
    hooks.logf = [&log](const std::string& line) { log.logLine(line); };
    hooks.statusChanged = [&pages, t, status] { pages.broadcast({{"t", t}, {"d", status()}}); };
    hooks.clientLeft = clientLeft;
    return hooks;
}

}  // namespace

void StationServers::startRig() {
    if (!rigs_.empty()) return;
    const int chosen = settings_.get(&Config::rigctlPort);
    const int port = chosen != 0 ? chosen : kDefaultRigctlPort;
    // Started outside any lock: it logs and tells the pages.
    auto r = RigCtl::start(
        net_.context(), port, std::make_shared<rigctl::EngineRig>(engine_),
        serverHooks(log_, pages_, clientLeft_, kRigctl.t, [this] { return rigStatus(); }));
    if (rigs_.keep(r)) pages_.broadcast({{"t", kRigctl.t}, {"d", rigStatus()}});
}

void StationServers::stopRig() {
    rigs_.stop();
}

void StationServers::endRigs() {
    rigs_.endAll();
    flrigs_.endAll();
}

void StationServers::restartRig() {
    restart(kRigctl);
}

Json StationServers::rigStatus() {
    const bool on = kRigctl.on(settings_);
    auto r = rigs_.current();
    return serverStatusRecord(on, r.get());
}

int StationServers::rigClients() {
    int n = 0;
    for (const auto& s : {rigs_.current(), flrigs_.current()})
        if (s) n += s->clients();
    return n;
}

void StationServers::startFlrig() {
    if (!flrigs_.empty()) return;
    const int chosen = settings_.get(&Config::flrigPort);
    const int port = chosen != 0 ? chosen : kDefaultFlrigPort;
    auto s = FlrigServer::start(
        net_.context(), port, std::make_shared<rigctl::EngineRig>(engine_),
        serverHooks(log_, pages_, clientLeft_, kFlrig.t, [this] { return flrigStatus(); }));
    if (flrigs_.keep(s)) pages_.broadcast({{"t", kFlrig.t}, {"d", flrigStatus()}});
}

void StationServers::stopFlrig() {
    flrigs_.stop();
}

void StationServers::restartFlrig() {
    restart(kFlrig);
}

Json StationServers::flrigStatus() {
    const bool on = kFlrig.on(settings_);
    auto s = flrigs_.current();
    return serverStatusRecord(on, s.get());
}

// ---- the virtual CAT port

namespace {
std::string vcatPath(const ConfigStore& settings) {
    std::string chosen = settings.get(&Config::vcatPort);
    return chosen.empty() ? platform::defaultVirtualPortPath(settings.configDir()) : chosen;
}
}  // namespace

void StationServers::startVcat() {
    std::lock_guard op(vcatMu_);
    const std::string path = vcatPath(settings_);
    {
        std::lock_guard lk(mu_);
        if (vcat_) return;
    }
    std::string error = "aucun port choisi";
    std::unique_ptr<ByteStream> stream;
    if (!path.empty()) stream = platform::openVirtualPort(path, error);
    std::shared_ptr<vcat::Port> port;
    if (stream) {
        vcat::PortHooks hooks;
        hooks.logf = [this](const std::string& line) { log_.logLine(line); };
        hooks.clientLeft = clientLeft_;
        port = std::make_shared<vcat::Port>(std::move(stream), engine_, std::move(hooks));
        if (!port->start()) {
            port.reset();
            error = "pas de fil d'exécution";
        }
    }
    {
        std::lock_guard lk(mu_);
        vcat_ = port;
        vcatErr_ = port ? std::string() : error;
    }
    if (port)
        log_.logf("port CAT virtuel : %s", path.c_str());
    else
        log_.logAndConsole(strf("port CAT virtuel impossible : %s", error.c_str()));
    pages_.broadcast({{"t", kVcat.t}, {"d", vcatStatus()}});
}

void StationServers::stopVcat() {
    std::lock_guard op(vcatMu_);
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port.swap(vcat_);
        vcatErr_.clear();
    }
    // Unkeys what its client keyed and removes the link.
    if (port) port->stop();
}

void StationServers::restartVcat() {
    restart(kVcat);
}

Json StationServers::vcatStatus() {
    Json st{{"on", kVcat.on(settings_)}, {"path", vcatPath(settings_)}};
    std::lock_guard lk(mu_);
    if (vcat_)
        st["open"] = true;
    else if (!vcatErr_.empty())
        st["error"] = vcatErr_;
    return st;
}

bool StationServers::vcatClient() {
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port = vcat_;
    }
    return port && port->clientPresent();
}

}  // namespace tav

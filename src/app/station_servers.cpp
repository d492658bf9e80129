/*
 * Runs the listeners through which other programs drive the radio, each switched on and placed by
 * the configuration. A static Kind record holds what differs between them: restart() treats all
 * three alike, while startListener() and listenerStatus() serve rigctl and flrig, whose servers
 * sit in a ServerSlot. The virtual port instead keeps its pointer and last error under mu_, and a
 * Turn lets its starts and stops run one at a time. Calls into a server or port are made with mu_
 * released.
 */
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

namespace {

// The executor goes unused, as RigCtl::start takes none; the parameter is there so that both
// makers fit Kind::make.
std::shared_ptr<LocalServer> makeRigctl(boost::asio::io_context& io, int port,
                                        const rigctl::RigAccessMaker& makeRig,
                                        LocalServerHooks hooks, boost::asio::any_io_executor) {
    return RigCtl::start(io, port, makeRig, std::move(hooks));
}

std::shared_ptr<LocalServer> makeFlrig(boost::asio::io_context& io, int port,
                                       const rigctl::RigAccessMaker& makeRig,
                                       LocalServerHooks hooks, boost::asio::any_io_executor calls) {
    return FlrigServer::start(io, port, makeRig, std::move(hooks), std::move(calls));
}

// flrig's clients may use a connection per call, so the server cannot see one leave: a
// transmission keyed through it ends when no call at all comes for this long (every client
// polls far more often).
constexpr auto kFlrigDeadMan = std::chrono::seconds(15);

}  // namespace

// One kind of server: what `restart` walks, and for rigctl and flrig, which differ only here,
// how one listens.
struct StationServers::Kind {
    const char* t;  // the page's message carrying its status
    void (StationServers::*start)();
    void (StationServers::*stop)();
    Json (StationServers::*status)();
    bool (*on)(const ConfigStore& settings);
    ServerSlot StationServers::*slot = nullptr;
    int Config::*port = nullptr;  // 0 in the configuration: `defaultPort`
    int defaultPort = 0;
    std::shared_ptr<LocalServer> (*make)(boost::asio::io_context&, int,
                                         const rigctl::RigAccessMaker&, LocalServerHooks,
                                         boost::asio::any_io_executor) = nullptr;
    std::chrono::milliseconds deadMan{0};  // of the clients' transmissions
};

// rigctl counts as on when the configuration says nothing, unlike the two other kinds, and its
// deadMan stays 0.
const StationServers::Kind StationServers::kRigctl{
    "rigctl",
    &StationServers::startRig,
    &StationServers::stopRig,
    &StationServers::rigStatus,
    [](const ConfigStore& s) { return s.get(&Config::rigctlOn).value_or(true); },
    &StationServers::rigs_,
    &Config::rigctlPort,
    kDefaultRigctlPort,
    &makeRigctl};
const StationServers::Kind StationServers::kFlrig{
    "flrig",
    &StationServers::startFlrig,
    &StationServers::stopFlrig,
    &StationServers::flrigStatus,
    [](const ConfigStore& s) { return s.get(&Config::flrigOn); },
    &StationServers::flrigs_,
    &Config::flrigPort,
    kDefaultFlrigPort,
    &makeFlrig,
    kFlrigDeadMan};
// Has no slot, port or make, so it must not reach startListener() or listenerStatus(), which
// dereference the slot.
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

// The stop comes first because a start returns at once when its slot or vcat_ is taken, and would
// leave the old port in use. With the kind off no start runs, so the pages are told from here.
void StationServers::restart(const Kind& kind) {
    (this->*kind.stop)();
    if (kind.on(settings_))
        (this->*kind.start)();
    else
        pages_.broadcast({{"t", kind.t}, {"d", (this->*kind.status)()}});
}

// ---- rigctl and flrig

void StationServers::startListener(const Kind& kind) {
    ServerSlot& slot = this->*kind.slot;
    // Only an early way out: two starts may both pass it, and keep() below settles which server
    // stays.
    if (!slot.empty()) return;
    const int chosen = settings_.get(kind.port);
    const int port = chosen != 0 ? chosen : kind.defaultPort;
    LocalServerHooks hooks;
    hooks.logf = [this](const std::string& line) { log_.logLine(line); };
    // `kind` is captured by reference and used long after this call, so it must be one of the
    // static records.
    hooks.statusChanged = [this, &kind] {
        pages_.broadcast({{"t", kind.t}, {"d", (this->*kind.status)()}});
    };
    hooks.clientLeft = clientLeft_;
    // Started outside any lock: it logs and tells the pages.
    const auto makeRig = [engine = engine_, deadMan = kind.deadMan](const std::string& who) {
        // A fresh keyer id on each call, so two rigs with the same `who` are still separate
        // keyers.
        return std::make_shared<rigctl::EngineRig>(engine, Keyer{newKeyerId(), who, deadMan});
    };
    auto s = kind.make(net_.context(), port, makeRig, std::move(hooks), calls_.get_executor());
    // The status is read back through the slot, so it is sent only once keep() has put `s` there.
    // A start that lost the race sends nothing here.
    if (slot.keep(s)) pages_.broadcast({{"t", kind.t}, {"d", (this->*kind.status)()}});
}

// The local pointer keeps the server alive while its record is built, even if a stop empties the
// slot meanwhile; it is null when none listens.
Json StationServers::listenerStatus(const Kind& kind) {
    const bool on = kind.on(settings_);
    auto s = (this->*kind.slot).current();
    return serverStatusRecord(on, s.get());
}

void StationServers::startRig() {
    startListener(kRigctl);
}

void StationServers::stopRig() {
    rigs_.stop();
}

void StationServers::restartRig() {
    restart(kRigctl);
}

Json StationServers::rigStatus() {
    return listenerStatus(kRigctl);
}

void StationServers::startFlrig() {
    startListener(kFlrig);
}

void StationServers::stopFlrig() {
    flrigs_.stop();
}

void StationServers::restartFlrig() {
    restart(kFlrig);
}

Json StationServers::flrigStatus() {
    return listenerStatus(kFlrig);
}

// The slots end one after the other, so the waits add up: two rigctl servers and one flrig server
// may take 15 s.
void StationServers::endRigs() {
    rigs_.endAll();
    flrigs_.endAll();
}

int StationServers::rigClients() {
    int n = 0;
    // The list holds copies, so clients() runs without a slot's lock on servers that cannot
    // vanish. A stopped server's remaining connections are not counted.
    for (const auto& s : {rigs_.current(), flrigs_.current()})
        if (s) n += s->clients();
    return n;
}

// ---- the virtual CAT port

namespace {
std::string vcatPath(const ConfigStore& settings) {
    std::string chosen = settings.get(&Config::vcatPort);
    return chosen.empty() ? platform::defaultVirtualPortPath(settings.configDir()) : chosen;
}
}  // namespace

// The turn is held to the end, so another start or a stop waits for this one's outcome. mu_ is
// taken only briefly, which lets vcatStatus() answer during a slow open.
void StationServers::startVcat() {
    Turn::Hold turn(vcatTurn_);
    const std::string path = vcatPath(settings_);
    {
        std::lock_guard lk(mu_);
        if (vcat_) return;
    }
    // This wording stands when there is no path; a failed open or thread start supplies its own.
    std::string error = "aucun port choisi";
    std::string code = path.empty() ? "noPort" : "";  // else the platform's words, no code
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
            code = "noThread";
        }
    }
    {
        // Port and error change together, so a status never pairs an open port with an old error.
        // On failure vcat_ stays null and a later start may try again.
        std::lock_guard lk(mu_);
        vcat_ = port;
        vcatErr_ = port ? std::string() : error;
        vcatErrCode_ = port ? std::string() : code;
    }
    if (port)
        log_.logf("port CAT virtuel : %s", path.c_str());
    else
        log_.logLine(strf("port CAT virtuel impossible : %s", error.c_str()));
    // mu_ must be free here: vcatStatus() locks it, and a std::mutex cannot be locked twice by one
    // thread.
    pages_.broadcast({{"t", kVcat.t}, {"d", vcatStatus()}});
}

void StationServers::stopVcat() {
    // Held through port->stop() as well, so a start that follows opens the path only after the old
    // port has stopped.
    Turn::Hold turn(vcatTurn_);
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port.swap(vcat_);
        vcatErr_.clear();
        vcatErrCode_.clear();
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
    // An empty path gives "error" with "errorCode" noPort; a failed open gives "error" alone;
    // after a stop neither is present.
    if (!vcat_ && !vcatErrCode_.empty()) st["errorCode"] = vcatErrCode_;
    return st;
}

bool StationServers::vcatClient() {
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port = vcat_;
    }
    // Asked on a copy outside mu_, which keeps the port alive if stopVcat() takes it out
    // meanwhile.
    return port && port->clientPresent();
}

}  // namespace tav

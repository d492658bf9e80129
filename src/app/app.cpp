#include "app/app.h"

#include <cstdarg>
#include <stdexcept>

#include "app/http_server.h"
#include "app/log.h"
#include "app/page_key.h"
#include "app/update_watcher.h"
#include "app/ws_client.h"
#include "cat/engine.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "scope/scope.h"
#include "util/strf.h"

namespace tav {

App::App(std::string cfgDirOverride) : cfgDir(std::move(cfgDirOverride)) {
    initConfig();
    std::string note;
    pageKey_ = loadPageKey(cfgDir, note);
    if (!note.empty()) slog("%s", note.c_str());
    if (pageKey_.empty())
        throw std::runtime_error("pas de source aléatoire pour la clé de la page");
}

App::~App() {
    stopLinks();  // no link operation may run on a half-destroyed App
    endRigs();    // their connection threads call into this App too
    // The scope's threads call into this App: they end before its members go.
    std::shared_ptr<Scope> sc;
    {
        std::lock_guard lk(mu);
        sc = std::move(scope);
    }
    sc.reset();
    stopServer();
    std::shared_ptr<Engine> e;
    {
        std::lock_guard lk(mu);
        e = std::move(eng);
    }
    if (e) e->Close();
}

// ---- application log

void App::logf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = vstrf(fmt, ap);
    va_end(ap);
    logLine(line);
}

void App::logLine(const std::string& line) {
    {
        std::lock_guard lk(mu);
        logbuf.push_back(line);
        while (logbuf.size() > kLogLines) logbuf.pop_front();
    }
    broadcast({{"t", "log"}, {"l", line}});
}

std::vector<std::string> App::logLines() {
    std::lock_guard lk(mu);
    return {logbuf.begin(), logbuf.end()};
}

// ---- pages

bool App::listen(std::string& error) {
    if (http) {
        error = "déjà en écoute";
        return false;
    }
    http = std::make_unique<HttpServer>(*this);
    if (http->listen(error)) return true;
    http.reset();
    return false;
}

uint16_t App::port() const {
    return http ? http->port() : 0;
}

// The key goes in the query: the page's files and modules load relative to "/" as before.
std::string App::address() const {
    return strf("http://127.0.0.1:%u/?k=%s", unsigned(port()), pageKey_.c_str());
}

bool App::pageKeyAccepted(std::string_view target) {
    if (pageKeyMatches(queryParam(target, "k").value_or(""), pageKey_)) return true;
    // Once: a process trying again and again must not fill the log.
    if (!keyRefusalLogged_.exchange(true))
        slog(
            "connexion refusée sur /ws : clé de la page absente ou fausse (refus suivants non "
            "notés)");
    return false;
}

void App::stopServer() {
    if (!http) return;
    std::set<std::shared_ptr<client>> open;
    {
        std::lock_guard lk(cmu);
        open.swap(clients);
    }
    for (const auto& c : open) {
        c->closeQueue();
        c->close();
    }
    http->stop();
    {
        // A handshake that completed meanwhile registered one more page.
        std::lock_guard lk(cmu);
        clients.clear();
    }
    open.clear();
    http.reset();
}

void App::handleWS(const std::shared_ptr<client>& c) {
    {
        std::lock_guard lk(cmu);
        clients.insert(c);
        hadClient = true;
    }
    sendHello(c);
}

void App::dropClient(const std::shared_ptr<client>& c) {
    {
        std::lock_guard lk(cmu);
        clients.erase(c);
    }
    // Out of the set first, so no broadcast lands in a closed queue.
    c->closeQueue();
    c->close();
    armIdleQuit();
}

size_t App::clientCount() {
    std::lock_guard lk(cmu);
    return clients.size();
}

namespace {
std::shared_ptr<const std::string> encode(const Json& msg) {
    try {
        return std::make_shared<const std::string>(
            msg.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception&) {
        return nullptr;
    }
}
}  // namespace

void App::push(wsMsg::Type typ, std::shared_ptr<const std::string> data) {
    if (!data) return;
    std::lock_guard lk(cmu);
    for (const auto& c : clients) c->deliver(wsMsg{typ, data});
}

void App::broadcast(const Json& msg) {
    push(wsMsg::Type::text, encode(msg));
}

void App::broadcastBin(std::string bytes) {
    push(wsMsg::Type::binary, std::make_shared<const std::string>(std::move(bytes)));
}

void App::sendTo(const std::shared_ptr<client>& c, const Json& msg) {
    if (auto data = encode(msg)) c->deliver(wsMsg{wsMsg::Type::text, std::move(data)});
}

// ---- engine

std::shared_ptr<Engine> App::engine() {
    std::lock_guard lk(mu);
    return eng;
}

EngineProvider App::engineProvider() {
    return [this] { return engine(); };
}

// ---- rigctl server

void App::startRig() {
    int port;
    {
        std::lock_guard lk(mu);
        if (rig) return;
        port = cfg.RigctlPort != 0 ? cfg.RigctlPort : kDefaultRigctlPort;
    }
    RigCtlHooks hooks;
    hooks.logf = [this](const std::string& line) { logLine(line); };
    hooks.statusChanged = [this] { broadcast({{"t", "rigctl"}, {"d", rigStatus()}}); };
    hooks.clientLeft = [this] { armIdleQuit(); };
    // Started outside the lock: it logs through this App.
    auto r = RigCtl::Start(port, std::make_shared<rigctl::EngineRig>(engineProvider()),
                           std::move(hooks));
    {
        std::lock_guard lk(mu);
        if (rig) {
            r->Stop();  // another start won meanwhile
            return;
        }
        rig = r;
        std::erase_if(rigsMade, [](const std::weak_ptr<RigCtl>& w) { return w.expired(); });
        rigsMade.push_back(r);
    }
    broadcast({{"t", "rigctl"}, {"d", rigStatus()}});
}

void App::stopRig() {
    std::shared_ptr<RigCtl> r;
    {
        std::lock_guard lk(mu);
        r.swap(rig);
    }
    // Its connections live on: they hold the server until they end.
    if (r) r->Stop();
}

void App::endRigs() {
    stopRig();
    std::vector<std::weak_ptr<RigCtl>> made;
    {
        std::lock_guard lk(mu);
        made.swap(rigsMade);
    }
    for (auto& w : made) {
        auto r = w.lock();
        if (!r) continue;
        r->Stop();
        r->EndConnections();
        // A connection thread only finishes its current reply, which never waits for the radio.
        r->WaitIdle(std::chrono::seconds(5));
    }
}

void App::restartRig() {
    stopRig();
    bool on;
    {
        std::lock_guard lk(mu);
        on = cfg.RigctlOn.value_or(true);
    }
    if (on)
        startRig();
    else
        broadcast({{"t", "rigctl"}, {"d", rigStatus()}});
}

Json App::rigStatus() {
    bool on;
    std::shared_ptr<RigCtl> r;
    {
        std::lock_guard lk(mu);
        on = cfg.RigctlOn.value_or(true);
        r = rig;
    }
    return rigStatusRecord(on, r.get());
}

int App::rigClients() {
    std::shared_ptr<RigCtl> r;
    {
        std::lock_guard lk(mu);
        r = rig;
    }
    return r ? r->Clients() : 0;
}

// ---- lifetime: lifetime.cpp

}  // namespace tav

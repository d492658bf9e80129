#include "app/app.h"

#include <stdexcept>

#include "app/http_server.h"
#include "app/log.h"
#include "app/page_key.h"
#include "app/update_watcher.h"
#include "app/ws_client.h"
#include "cat/engine.h"
#include "flrig/server.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "scope/scope.h"
#include "util/strf.h"

namespace tav {

App::App(std::string cfgDirOverride)
    : settings_(std::move(cfgDirOverride), log_,
                [this](const ConfigChange& change) { configApplied(change); }) {
    settings_.initConfig();
    std::string note;
    pageKey_ = loadPageKey(settings_.configDir(), note);
    if (!note.empty()) slog("%s", note.c_str());
    if (pageKey_.empty())
        throw std::runtime_error("pas de source aléatoire pour la clé de la page");
}

App::~App() {
    stopLinks();  // no link operation may run on a half-destroyed App
    endRigs();    // their connections call into this App too
    stopVcat();   // so does the virtual port's thread; and its link goes
    // The scope's threads call into this App: they end before its members go.
    std::shared_ptr<Scope> sc;
    {
        std::lock_guard lk(mu_);
        sc = std::move(scope_);
    }
    sc.reset();
    stopServer();
    std::shared_ptr<Engine> e;
    {
        std::lock_guard lk(mu_);
        e = std::move(eng_);
    }
    if (e) e->close();
}

// ---- pages

bool App::listen(std::string& error) {
    if (http_) {
        error = "déjà en écoute";
        return false;
    }
    PageHooks hooks;
    hooks.keyAccepted = [this](std::string_view target) { return pageKeyAccepted(target); };
    hooks.hello = [this](const std::shared_ptr<Client>& c) { sendHello(c); };
    hooks.message = [this](const std::string& text) { onMessage(text); };
    hooks.left = [this] { armIdleQuit(); };
    http_ = std::make_unique<HttpServer>(pages_, std::move(hooks));
    if (http_->listen(error)) return true;
    http_.reset();
    return false;
}

uint16_t App::port() const {
    return http_ ? http_->port() : 0;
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
    if (!http_) return;
    std::set<std::shared_ptr<Client>> open = pages_.takeAll();
    for (const auto& c : open) {
        c->closeQueue();
        c->close();
    }
    http_->stop();
    pages_.takeAll();  // a handshake that completed meanwhile registered one more page
    open.clear();
    http_.reset();
}

// ---- engine

std::shared_ptr<Engine> App::engine() {
    std::lock_guard lk(mu_);
    return eng_;
}

EngineProvider App::engineProvider() {
    return [this] { return engine(); };
}

// ---- configuration

void App::configApplied(const ConfigChange& change) {
    // The engine is called without the App's lock.
    if (change.txTimeout)
        if (auto e = engine()) e->setTxLimit(std::chrono::seconds(*change.txTimeout));
    restartRig();
    restartFlrig();
    if (change.vcatChanged) restartVcat();
}

// ---- rigctl and flrig servers

namespace {

// The App's side of a server: its log lines, its status broadcast, the idle check when a
// client leaves.
template <class StatusFn>
LocalServerHooks serverHooks(App& app, const char* t, StatusFn status) {
    LocalServerHooks hooks;
    hooks.logf = [&app](const std::string& line) { app.log().logLine(line); };
    hooks.statusChanged = [&app, t, status] { app.pages().broadcast({{"t", t}, {"d", status()}}); };
    hooks.clientLeft = [&app] { app.armIdleQuit(); };
    return hooks;
}

}  // namespace

void App::startRig() {
    if (!rigs_.empty()) return;
    const int chosen = settings_.get(&Config::rigctlPort);
    const int port = chosen != 0 ? chosen : kDefaultRigctlPort;
    // Started outside the lock: it logs through this App.
    auto r =
        RigCtl::start(net_.context(), port, std::make_shared<rigctl::EngineRig>(engineProvider()),
                      serverHooks(*this, "rigctl", [this] { return rigStatus(); }));
    if (rigs_.keep(r)) pages_.broadcast({{"t", "rigctl"}, {"d", rigStatus()}});
}

void App::stopRig() {
    rigs_.stop();
}

void App::endRigs() {
    rigs_.endAll();
    flrigs_.endAll();
}

void App::restartRig() {
    stopRig();
    const bool on = settings_.get(&Config::rigctlOn).value_or(true);
    if (on)
        startRig();
    else
        pages_.broadcast({{"t", "rigctl"}, {"d", rigStatus()}});
}

Json App::rigStatus() {
    const bool on = settings_.get(&Config::rigctlOn).value_or(true);
    auto r = rigs_.current();
    return serverStatusRecord(on, r.get());
}

int App::rigClients() {
    int n = 0;
    for (const auto& s : {rigs_.current(), flrigs_.current()})
        if (s) n += s->clients();
    return n;
}

void App::startFlrig() {
    if (!flrigs_.empty()) return;
    const int chosen = settings_.get(&Config::flrigPort);
    const int port = chosen != 0 ? chosen : kDefaultFlrigPort;
    auto s = FlrigServer::start(net_.context(), port,
                                std::make_shared<rigctl::EngineRig>(engineProvider()),
                                serverHooks(*this, "flrig", [this] { return flrigStatus(); }));
    if (flrigs_.keep(s)) pages_.broadcast({{"t", "flrig"}, {"d", flrigStatus()}});
}

void App::stopFlrig() {
    flrigs_.stop();
}

void App::restartFlrig() {
    stopFlrig();
    const bool on = settings_.get(&Config::flrigOn);
    if (on)
        startFlrig();
    else
        pages_.broadcast({{"t", "flrig"}, {"d", flrigStatus()}});
}

Json App::flrigStatus() {
    const bool on = settings_.get(&Config::flrigOn);
    auto s = flrigs_.current();
    return serverStatusRecord(on, s.get());
}

// ---- lifetime: lifetime.cpp

}  // namespace tav

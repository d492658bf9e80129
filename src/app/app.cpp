#include "app/app.h"

#include <stdexcept>

#include "app/http_server.h"
#include "app/log.h"
#include "app/page_key.h"
#include "app/update_watcher.h"
#include "app/ws_client.h"
#include "cat/engine.h"
#include "util/strf.h"

namespace tav {

App::App(std::string cfgDirOverride)
    : settings_(std::move(cfgDirOverride), log_,
                [this](const ConfigChange& change) { configApplied(change); }),
      servers_(net_, settings_, pages_, log_, link_.engineProvider(), [this] { armIdleQuit(); }) {
    settings_.initConfig();
    std::string note;
    pageKey_ = loadPageKey(settings_.configDir(), note);
    if (!note.empty()) slog("%s", note.c_str());
    if (pageKey_.empty())
        throw std::runtime_error("pas de source aléatoire pour la clé de la page");
}

App::~App() {
    stopServer();         // pages' messages call into the parts below
    link_.stopLinks();    // no link operation may run on a half-destroyed App
    servers_.endRigs();   // their connections call into this App too
    servers_.stopVcat();  // so does the virtual port's thread; and its link goes
    // The scope's ticks and reader call into this App: they end before its members go.
    scope_.dropScope();
    link_.closeEngine();
}

// ---- pages

bool App::listen(std::string& error) {
    if (http_) {
        error = "déjà en écoute";
        return false;
    }
    PageHooks hooks;
    hooks.keyAccepted = [this](std::string_view target) { return pageKeyAccepted(target); };
    hooks.hello = [this](const std::shared_ptr<Client>& c) { protocol_.sendHello(c); };
    hooks.message = [this](const std::shared_ptr<Client>& c, const std::string& text) {
        protocol_.onMessage(text, c->keyer());
    };
    hooks.left = [this](const std::shared_ptr<Client>& c) {
        const uint64_t id = c->keyer().id;
        link_.withEngine([id](Engine& e) { e.release(id); });
        armIdleQuit();
    };
    http_ = std::make_unique<HttpServer>(net_, pages_, std::move(hooks));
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
    http_->stop();  // every page leaves the hub; no hook runs past this
    http_.reset();
}

// ---- configuration

void App::configApplied(const ConfigChange& change) {
    // The engine is called without the link's lock.
    if (change.txTimeout)
        if (auto e = link_.engine()) e->setTxLimit(std::chrono::seconds(*change.txTimeout));
    servers_.restartRig();
    servers_.restartFlrig();
    if (change.vcatChanged) servers_.restartVcat();
}

// ---- lifetime: lifetime.cpp

}  // namespace tav

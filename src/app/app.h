#pragma once
// The application object: builds the parts that own their state (the application log, the
// configuration store, the page hub, the radio link, the station servers, the scope), wires them
// together and orders the shutdown; it answers the pages' messages and holds the process's life.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/app_log.h"
#include "app/config.h"
#include "app/config_store.h"
#include "app/delayed_calls.h"
#include "app/page_hub.h"
#include "app/page_protocol.h"
#include "app/radio_link.h"
#include "app/scope_service.h"
#include "app/station_servers.h"
#include "app/version.h"
#include "util/one_shot.h"
#include "util/net_loop.h"
#include "app/ws_message.h"
#include "cat/state.h"
#include "platform/instance.h"

namespace tav {

class HttpServer;
class UpdateWatcher;
class Client;

class App {
public:
    // `cfgDirOverride` empty: the platform's configuration folder. Loads the configuration.
    explicit App(std::string cfgDirOverride = {});
    // Stops the page server first, then the rest, and closes the engine; the program itself
    // never frees its App.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- the parts, each with its own state
    AppLog& log() { return log_; }
    ConfigStore& settings() { return settings_; }
    PageHub& pages() { return pages_; }
    RadioLink& link() { return link_; }
    StationServers& servers() { return servers_; }
    ScopeService& scope() { return scope_; }
    PageProtocol& protocol() { return protocol_; }

    // ---- HTTP and WebSocket transport (app.cpp, http_server.cpp, ws_client.cpp)
    // Listens on 127.0.0.1:0 and serves on the network loop. False with `error` on failure.
    bool listen(std::string& error);
    uint16_t port() const;        // 0 before listen
    std::string address() const;  // "http://127.0.0.1:PORT/?k=KEY"
    const std::string& pageKey() const { return pageKey_; }
    // Whether a "/ws" request target carries the page's key; the first refusal is logged.
    bool pageKeyAccepted(std::string_view target);
    // Closes the listener and every page, and waits for the page messages being handled; no
    // page hook runs after it. Idempotent. Not from a page's message handler.
    void stopServer();

    // ---- lifetime (lifetime.cpp)
    // Keeps the single-instance lock; the update lets go of it before starting the new version.
    void holdInstance(std::unique_ptr<platform::InstanceLock> lock);
    void startUpdateWatcher();  // watches for a new program file beside this one
    void armIdleQuit();         // idle check after a page or rigctl client leaves
    void quitApp();             // fires `quit` once
    bool quitFired() const { return quit_.fired(); }
    void waitQuit() const { quit_.wait(); }
    // The program's end: the update watcher and the page server first (they call into the
    // parts), then the station servers, the radio link, the scope, and the configuration saved.
    void shutdown();

private:
    // What follows a change of the configuration: the engine's limit, the servers anew.
    void configApplied(const ConfigChange& change);

    // Every listener and connection (pages, rigctl, flrig) and the delayed calls; before them,
    // so it outlives them.
    NetLoop net_;
    PageHub pages_;
    AppLog log_{[this](const std::string& line) { pages_.broadcast({{"t", "log"}, {"l", line}}); }};
    ConfigStore settings_;
    // A connect or the demonstration restarts the scope on the new engine.
    RadioLink link_{settings_, pages_, log_,
                    [this] {
                        scope_.stopScope();
                        scope_.startScope();
                    },
                    [this] { return quitFired(); }};
    StationServers servers_;
    ScopeService scope_{net_.context(), settings_, pages_, log_, link_.engineProvider()};
    PageProtocol protocol_{settings_, log_, link_, scope_, servers_, [this] { quitApp(); }};
    mutable std::mutex mu_;  // instance_, updater_
    std::string pageKey_;    // set once by the constructor
    std::atomic<bool> keyRefusalLogged_{false};

    OneShot quit_;
    std::once_flag quitOnce_;

    std::unique_ptr<HttpServer> http_;

    // Last, so they go first: their threads call into the members above.
    std::unique_ptr<platform::InstanceLock> instance_;  // guarded by mu_
    std::unique_ptr<UpdateWatcher> updater_;            // guarded by mu_
    DelayedCalls idleChecks_{net_.context()};           // timers on net_
};

}  // namespace tav

#pragma once
// The application object: builds the parts that own their state (the application log, the
// configuration store, the page hub, the station servers), wires them together and orders the
// shutdown; it still holds the link to the radio and the scope for the life of the process.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_log.h"
#include "app/config.h"
#include "app/config_store.h"
#include "app/delayed_calls.h"
#include "app/page_hub.h"
#include "app/station_servers.h"
#include "app/version.h"
#include "util/one_shot.h"
#include "util/net_loop.h"
#include "app/ws_message.h"
#include "cat/state.h"
#include "platform/instance.h"
#include "platform/serial.h"

namespace tav {

class Engine;
class Scope;
class HttpServer;
class LinkWorker;
class UpdateWatcher;
class Client;

// One serial port as the page sees it ("list" of "ports").
struct PortInfo {
    std::string name;
    std::string kind;  // "cat" for a likely CAT port
    bool likely = false;
    std::string comments;
    std::string product;
    bool usb = false;
};

class App {
public:
    // `cfgDirOverride` empty: the platform's configuration folder. Loads the configuration.
    explicit App(std::string cfgDirOverride = {});
    // Stops the HTTP server and closes the engine; the program itself never frees its App.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- the parts, each with its own state
    AppLog& log() { return log_; }
    ConfigStore& settings() { return settings_; }
    PageHub& pages() { return pages_; }
    StationServers& servers() { return servers_; }

    // ---- HTTP and WebSocket transport (app.cpp, http_server.cpp, ws_client.cpp)
    // Listens on 127.0.0.1:0 and serves on a thread of its own. False with `error` on failure.
    bool listen(std::string& error);
    uint16_t port() const;        // 0 before listen
    std::string address() const;  // "http://127.0.0.1:PORT/?k=KEY"
    const std::string& pageKey() const { return pageKey_; }
    // Whether a "/ws" request target carries the page's key; the first refusal is logged.
    bool pageKeyAccepted(std::string_view target);
    void stopServer();  // closes the listener and every page; idempotent

    // ---- page protocol (protocol.cpp)
    void sendHello(const std::shared_ptr<Client>& c);
    void onMessage(const std::string& bytes);
    void handleSet(const std::string& key, const Json& value);
    void handleAct(const std::string& name, const Json& msg);
    void withEngine(const std::function<void(Engine&)>& op);
    Json connStatus();
    Json scopeStatus();

    // ---- radio connection and detection (connection.cpp, detect.cpp)
    void connect(const std::string& port, int baud);
    void startDemo();
    void disconnect();
    void attachEngine(
        const std::shared_ptr<Engine>& e);  // wires it to this App, then makes it current
    std::vector<PortInfo> listPorts();
    void sendPorts();
    void detect();
    // Stops a detection under way before its next try (from any thread).
    void cancelDetect();

    // ---- the current engine, for other subsystems
    std::shared_ptr<Engine> engine();
    EngineProvider engineProvider();

    // ---- scope (app_scope.cpp)
    void createScope();
    void startScope();
    void stopScope();
    void endScope();  // the program ends: the scope's threads are waited for
    void scopeCmd(const std::string& a);
    void setScopeSpan(int idx);

    // ---- lifetime (lifetime.cpp)
    // Keeps the single-instance lock; the update lets go of it before starting the new version.
    void holdInstance(std::unique_ptr<platform::InstanceLock> lock);
    void startUpdateWatcher();  // watches for a new program file beside this one
    void armIdleQuit();         // idle check after a page or rigctl client leaves
    void quitApp();             // fires `quit` once
    bool quitFired() const { return quit_.fired(); }
    void waitQuit() const { quit_.wait(); }
    void shutdown();

    // ---- serial ports and the link thread (connection.cpp, detect.cpp)
    // How the serial ports are listed and opened; tests put scripted ports here.
    struct SerialAccess {
        std::function<std::vector<platform::SerialPortEntry>()> list = platform::listSerialPorts;
        std::function<std::vector<std::string>()> listNames = platform::listSerialPortNames;
        std::function<std::unique_ptr<ByteStream>(const std::string& name, int baud, bool rts,
                                                  bool dtr, std::string& error)>
            open = platform::openSerial;
    };
    void setSerialAccess(SerialAccess s);
    // Hands a link operation (connect, demo, disconnect, detect) to the link thread, which runs
    // them one at a time, off the caller's thread. False once the link thread has stopped.
    bool postLink(std::function<void()> op);
    // Ends the link thread: a running operation completes, waiting ones are dropped.
    void stopLinks();

private:
    friend struct AppTestAccess;  // tests/app/app_fixture.h: waits for the link thread

    using PageHandler = void (App::*)(const Json& msg);
    struct PageMessage {
        const char* t;
        PageHandler handle;
        bool own;  // runs on the link thread, not the page's reader
    };
    static const PageMessage kPageMessages[];
    void onSet(const Json& msg);
    void onAct(const Json& msg);
    void onRaw(const Json& msg);
    void onMonitor(const Json& msg);
    // "ui" and "memories": the page's value stored as it wrote it, its key order kept.
    void storePageValue(std::string Config::*field, const std::string& bytes);
    void onConfig(const Json& msg);
    void onScope(const Json& msg);
    void onPorts(const Json& msg);
    void onDetect(const Json& msg);
    void onDetectCancel(const Json& msg);
    void onConnect(const Json& msg);
    void onDisconnect(const Json& msg);
    void onDemo(const Json& msg);
    void onQuit(const Json& msg);

    // What follows a change of the configuration: the engine's limit, the servers anew.
    void configApplied(const ConfigChange& change);
    void disconnectLocked();  // linkMu_ held
    // The program is ending (or handing over to a new copy): a long link operation gives up.
    bool linksEnding();
    void onLost(const std::weak_ptr<Engine>& which, const std::string& error);

    std::mutex linkMu_;        // held for a whole link operation
    SerialAccess serial_;      // guarded by mu_
    std::mutex linkWorkerMu_;  // guards linkWorker_
    std::shared_ptr<LinkWorker> linkWorker_;
    bool linksStopped_ = false;              // guarded by linkWorkerMu_
    std::atomic<bool> detectCancel_{false};  // set by a page, read between detection tries

    NetLoop net_;  // rigctl and flrig listeners and connections; before them, so it outlives them
    PageHub pages_;
    AppLog log_{[this](const std::string& line) { pages_.broadcast({{"t", "log"}, {"l", line}}); }};
    ConfigStore settings_;
    StationServers servers_;
    mutable std::mutex mu_;  // eng_, scope_, serial_, instance_, updater_
    std::shared_ptr<Engine> eng_;
    std::shared_ptr<Scope> scope_;
    std::string pageKey_;  // set once by the constructor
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

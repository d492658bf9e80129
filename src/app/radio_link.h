#pragma once
// The link to the radio: the current engine, the serial ports, and the thread that connects,
// starts the demonstration, disconnects and detects, one operation at a time.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cat/state.h"
#include "platform/serial.h"
#include "util/turn.h"

namespace tav {

class AppLog;
class ConfigStore;
class Engine;
class LinkWorker;
class PageHub;

// How other parts reach the current engine without holding the link's lock.
using EngineProvider = std::function<std::shared_ptr<Engine>()>;

// One serial port as the page sees it ("list" of "ports").
struct PortInfo {
    std::string name;
    std::string kind;  // "cat" for a likely CAT port
    bool likely = false;
    std::string comments;
    std::string product;
    bool usb = false;
};

class RadioLink {
public:
    // How the serial ports are listed and opened; tests put scripted ports here.
    struct SerialAccess {
        std::function<std::vector<platform::SerialPortEntry>()> list = platform::listSerialPorts;
        std::function<std::vector<std::string>()> listNames = platform::listSerialPortNames;
        std::function<std::unique_ptr<ByteStream>(const std::string& name, int baud, bool rts,
                                                  bool dtr, std::string& error)>
            open = platform::openSerial;
    };

    // `changed` runs once a connect or the demonstration has made its engine current, the link
    // operation's lock held; `ending` says the program is ending, so a long operation gives up.
    RadioLink(ConfigStore& settings, PageHub& pages, AppLog& log, std::function<void()> changed,
              std::function<bool()> ending);
    RadioLink(const RadioLink&) = delete;
    RadioLink& operator=(const RadioLink&) = delete;

    // ---- link operations, each holding the link turn throughout
    void connect(const std::string& port, int baud);
    void startDemo();
    void disconnect();
    void detect();
    // Stops a detection under way before its next try (from any thread).
    void cancelDetect();
    void attachEngine(const std::shared_ptr<Engine>& e);  // wires it, then makes it current

    // ---- serial ports
    void setSerialAccess(SerialAccess s);
    std::vector<PortInfo> listPorts();
    void sendPorts();

    // ---- the current engine
    std::shared_ptr<Engine> engine();
    EngineProvider engineProvider();
    void withEngine(const std::function<void(Engine&)>& op);  // no-op without an engine
    Json connStatus();                                        // the "d" of a "conn" message
    // The program ends: the engine is let go and closed, the pages not told.
    void closeEngine();

    // ---- the link thread
    // Hands a link operation (connect, demo, disconnect, detect) to the link thread, which runs
    // them one at a time, off the caller's thread. False once the link thread has stopped.
    bool postLink(std::function<void()> op);
    // Ends the link thread: a running operation completes, waiting ones are dropped.
    void stopLinks();

private:
    friend struct AppTestAccess;  // tests/app/app_fixture.h: waits for the link thread

    void disconnectLocked();  // the link turn held
    bool linksEnding();
    void onLost(const std::weak_ptr<Engine>& which, const std::string& error);
    SerialAccess serialAccess();

    ConfigStore& settings_;
    PageHub& pages_;
    AppLog& log_;
    const std::function<void()> changed_;
    const std::function<bool()> ending_;

    std::mutex mu_;  // a leaf: eng_, serial_, linkWorker_, linksStopped_, linkTurn_
    // One link operation at a time, held across port I/O, an engine's close and broadcasts,
    // while the engine stays readable under mu_.
    Turn linkTurn_{mu_};
    std::shared_ptr<Engine> eng_;
    SerialAccess serial_;
    std::shared_ptr<LinkWorker> linkWorker_;
    bool linksStopped_ = false;
    std::atomic<bool> detectCancel_{false};  // set by a page, read between detection tries
};

}  // namespace tav

#pragma once
// The servers through which other station programs reach the radio: rigctl (Hamlib's network
// protocol), flrig's XML-RPC and the virtual CAT port. Each one follows the configuration and
// says its state to the pages.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "app/radio_link.h"
#include "app/server_slot.h"
#include "cat/state.h"
#include "util/turn.h"

namespace tav {

class AppLog;
class ConfigStore;
class NetLoop;
class PageHub;
namespace vcat {
class Port;
}

class StationServers {
public:
    // The servers run on `net`; `engine` is the radio they serve; `clientLeft` runs when a client
    // of any of them goes.
    StationServers(NetLoop& net, ConfigStore& settings, PageHub& pages, AppLog& log,
                   EngineProvider engine, std::function<void()> clientLeft);
    StationServers(const StationServers&) = delete;
    StationServers& operator=(const StationServers&) = delete;

    // rigctl
    void startRig();
    void stopRig();  // the one listening; its connections live on
    void restartRig();
    // The program ends: every rigctl and flrig server made, and the connections each still serves.
    void endRigs();
    Json rigStatus();
    int rigClients();  // rigctl and flrig clients together

    // flrig
    void startFlrig();
    void stopFlrig();
    void restartFlrig();
    Json flrigStatus();

    // The virtual CAT port
    void startVcat();
    void stopVcat();  // unkeys what its client keyed and removes the link
    void restartVcat();
    Json vcatStatus();  // "on", "path", and "open" or "error"
    bool vcatClient();  // a client program holds the port

private:
    struct Kind;
    static const Kind kRigctl, kFlrig, kVcat;
    // Stops one kind and starts it again when the configuration has it on, else says it is off.
    void restart(const Kind& kind);
    // rigctl or flrig: listens when none does, on the configured port.
    void startListener(const Kind& kind);
    Json listenerStatus(const Kind& kind);

    NetLoop& net_;
    ConfigStore& settings_;
    PageHub& pages_;
    AppLog& log_;
    const EngineProvider engine_;
    const std::function<void()> clientLeft_;

    ServerSlot rigs_;    // rigctl servers; stopped ones live on while they serve connections
    ServerSlot flrigs_;  // flrig servers, the same way
    // Where flrig's calls run: one may wait for the radio's read-back, which the network loop
    // must not. Declared after the slots, so it goes first: pending calls are dropped.
    boost::asio::thread_pool calls_{1};

    std::mutex mu_;  // a leaf: vcat_, vcatErr_, vcatErrCode_, vcatTurn_
    std::shared_ptr<vcat::Port> vcat_;
    std::string vcatErr_;
    std::string vcatErrCode_;  // beside vcatErr_ where the page words it itself
    Turn vcatTurn_{mu_};       // one start or stop of the virtual port at a time
};

}  // namespace tav

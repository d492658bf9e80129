#pragma once
// The rigctl TCP server: a loopback listener and its client connections, speaking Hamlib's
// "NET rigctl" line protocol, all asynchronous on the owner's network loop.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "cat/state.h"
#include "rigctl/rig_access.h"

namespace tav {

struct RigCtlHooks {
    std::function<void(const std::string& line)> logf;  // application log
    std::function<void()> statusChanged;                // broadcast the status record
    std::function<void()> clientLeft;                   // arm the idle quit check
};

struct RigCtlStatus {
    std::string addr;
    int clients = 0;
    std::string lastErr;  // empty while listening
};

class RigCtl : public std::enable_shared_from_this<RigCtl> {
public:
    // Connections served at once; the next is closed at once.
    static constexpr int kMaxClients = 64;

    // Listens on 127.0.0.1:port (0: a port the system picks) and starts accepting on `io`,
    // whose loop must outlive the server. When the port cannot be had, the server still
    // exists, without listener, and its status says why. Logs the outcome; does not broadcast
    // (the owner stores the server first, then does). The hooks are called on the loop's thread.
    static std::shared_ptr<RigCtl> start(boost::asio::io_context& io, int port,
                                         std::shared_ptr<rigctl::RigAccess> rig, RigCtlHooks hooks);

    // A server lives until it is stopped and its last connection has ended.
    ~RigCtl();
    RigCtl(const RigCtl&) = delete;
    RigCtl& operator=(const RigCtl&) = delete;

    // Closes the listener. Accepted connections keep being served and counted here, and keep
    // the server alive until they end.
    void stop();
    // Ends every accepted connection, and any accepted later: for the program's end. Returns
    // once no connection can start any more; waitIdle waits for them to finish.
    void endConnections();

    RigCtlStatus status() const;
    int clients() const;
    bool listening() const;
    int port() const;  // the port listened on, or the one asked for when listening failed

    // Waits until every connection has ended; false on time-out. Not on the loop's thread.
    bool waitIdle(std::chrono::milliseconds timeout) const;

private:
    struct Private {};
    class Session;

public:
    RigCtl(Private, boost::asio::io_context& io, std::shared_ptr<rigctl::RigAccess> rig,
           RigCtlHooks hooks);

private:
    bool listen(int port);
    void acceptNext();
    void admit(boost::asio::ip::tcp::socket sock);
    void ended(Session* s);
    // Runs `fn` on the loop's thread and waits for it.
    void onLoop(const std::function<void()>& fn);

    const std::shared_ptr<rigctl::RigAccess> rig_;
    const RigCtlHooks hooks_;

    // The loop's thread only.
    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    std::vector<Session*> sessions_;  // those being served, for endConnections
    bool ending_ = false;
    bool fullTold_ = false;  // the refusal of a client over the cap was logged

    mutable std::mutex mu_;
    mutable std::condition_variable idle_;
    int port_ = 0;
    int clients_ = 0;
    int running_ = 0;  // connections whose end has not yet been told through the hooks
    std::string lastErr_;
    std::string addr_;
    bool stopped_ = false;
};

// The status record the page shows: "on", and with a server "addr", "clients" and "error".
Json rigStatusRecord(bool on, const RigCtl* rig);

}  // namespace tav

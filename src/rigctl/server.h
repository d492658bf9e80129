#pragma once
// The rigctl TCP server: a loopback listener with its accept thread, and one thread per client
// connection speaking Hamlib's "NET rigctl" line protocol.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

    // Listens on 127.0.0.1:port (0: a port the system picks) and starts accepting. When the
    // port cannot be had, the server still exists, without listener, and its status says why.
    // Logs the outcome; does not broadcast (the owner stores the server first, then does).
    static std::shared_ptr<RigCtl> start(int port, std::shared_ptr<rigctl::RigAccess> rig,
                                         RigCtlHooks hooks);

    ~RigCtl();
    RigCtl(const RigCtl&) = delete;
    RigCtl& operator=(const RigCtl&) = delete;

    // Closes the listener. Accepted connections keep being served and counted here.
    void stop();
    // Ends every accepted connection, and any accepted later, at once: for the program's end,
    // after which the connection threads must not call the owner through the hooks any more.
    void endConnections();

    RigCtlStatus status() const;
    int clients() const;
    bool listening() const;
    int port() const;  // the port listened on, or the one asked for when listening failed

    // Waits until every connection thread has finished; false on time-out.
    bool waitIdle(std::chrono::milliseconds timeout) const;

private:
    struct Private {};

public:
    RigCtl(Private, std::shared_ptr<rigctl::RigAccess> rig, RigCtlHooks hooks);

private:
    bool listen(int port);
    void acceptNext();
    void serve(boost::asio::ip::tcp::socket sock);

    const std::shared_ptr<rigctl::RigAccess> rig_;
    const RigCtlHooks hooks_;

    boost::asio::io_context io_;  // before the sockets that use it
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    std::thread acceptThread_;
    int port_ = 0;

    mutable std::mutex mu_;
    mutable std::condition_variable idle_;
    int clients_ = 0;
    bool fullTold_ = false;  // the refusal of a client over the cap was logged
    int running_ = 0;        // connection threads not yet finished
    std::string lastErr_;
    std::string addr_;
    bool stopped_ = false;
    bool ending_ = false;
    std::vector<boost::asio::ip::tcp::socket*> conns_;  // those being served, for endConnections
};

// The status record the page shows: "on", and with a server "addr", "clients" and "error".
Json rigStatusRecord(bool on, const RigCtl* rig);

}  // namespace tav

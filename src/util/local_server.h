#pragma once
// A loopback TCP listener for station programs and the connections it accepts, all asynchronous
// on the owner's network loop. The protocol is the subclass's: it makes one connection object
// per accepted socket. The rigctl and flrig servers are two of these.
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

namespace tav {

struct LocalServerHooks {
    std::function<void(const std::string& line)> logf;  // application log
    std::function<void()> statusChanged;                // broadcast the status record
    std::function<void()> clientLeft;                   // arm the idle quit check
};

struct LocalServerStatus {
    std::string addr;
    int clients = 0;
    std::string lastErr;      // empty while listening
    std::string lastErrCode;  // beside lastErr, for the page to word it ("portBusy")
};

class LocalServer : public std::enable_shared_from_this<LocalServer> {
public:
    // Connections served at once; the next one takes the place of the connection idle longest.
    static constexpr int kMaxClients = 64;

    // One accepted client. It calls LocalServer::ended once, on the loop's thread, when it is
    // over, and keeps its server alive until then.
    class Connection {
    public:
        virtual ~Connection() = default;
        virtual void begin() = 0;
        // Wakes a pending read or write with an error, which ends the connection.
        virtual void shutdown() = 0;
    };

    // A connection over one accepted socket, as every server here has.
    class SocketConnection : public Connection {
    public:
        void shutdown() override;

    protected:
        SocketConnection(LocalServer& owner, boost::asio::ip::tcp::socket sock);
        // Closes the socket and reports the connection over: once, on the loop's thread.
        void end();
        // "127.0.0.1:50412": the peer, for the log.
        std::string peerName() const;
        // The client did something: it is not the idlest one when the server is full.
        void touch();
        // Ends the connection after `d` unless noDeadline() comes first; `self` keeps the
        // connection alive until then.
        void expireAfter(std::chrono::steady_clock::duration d, std::shared_ptr<Connection> self);
        void noDeadline();
        bool deadlineArmed() const { return deadlineArmed_; }

        boost::asio::ip::tcp::socket sock_;

    private:
        friend class LocalServer;
        LocalServer& owner_;  // kept alive by the subclass's reference to it
        boost::asio::steady_timer deadline_;
        bool deadlineArmed_ = false;
        std::chrono::steady_clock::time_point active_;  // the loop's thread only
    };

    // A server lives until it is stopped and its last connection has ended.
    virtual ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Closes the listener. Accepted connections keep being served and counted here, and keep
    // the server alive until they end.
    void stop();
    // Ends every accepted connection, and any accepted later: for the program's end. Returns
    // once no connection can start any more; waitIdle waits for them to finish.
    void endConnections();

    LocalServerStatus status() const;
    int clients() const;
    bool listening() const;
    int port() const;  // the port listened on, or the one asked for when listening failed

    // Waits until every connection has ended; false on time-out. Not on the loop's thread.
    bool waitIdle(std::chrono::milliseconds timeout) const;

    // Called by a connection that is over, on the loop's thread.
    void ended(SocketConnection* c);

protected:
    // `name` starts the log lines ("rigctl"), `what` says what listens ("rigctl Hamlib NET").
    LocalServer(boost::asio::io_context& io, std::string name, std::string what,
                LocalServerHooks hooks);

    // Listens on 127.0.0.1:port (0: a port the system picks) and starts accepting. When the
    // port cannot be had, the server still exists, without listener, and its status says why.
    // Logs the outcome; does not broadcast (the owner stores the server first, then does).
    void open(int port);

    virtual std::shared_ptr<SocketConnection> accepted(boost::asio::ip::tcp::socket sock) = 0;

    boost::asio::io_context& io() { return io_; }
    void log(const std::string& line) const;

private:
    bool listen(int port);
    void acceptNext();
    void admit(boost::asio::ip::tcp::socket sock);
    // Full: the connection idle longest makes room.
    void evictIdlest();

    const std::string name_;
    const std::string what_;
    const LocalServerHooks hooks_;

    // The loop's thread only.
    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_;
    std::vector<SocketConnection*> sessions_;  // those being served, for endConnections
    bool ending_ = false;
    bool fullTold_ = false;  // the refusal of a client over the cap was logged

    mutable std::mutex mu_;
    mutable std::condition_variable idle_;
    int port_ = 0;
    int clients_ = 0;
    int running_ = 0;  // connections whose end has not yet been told through the hooks
    std::string lastErr_;
    std::string lastErrCode_;
    std::string addr_;
    bool stopped_ = false;
};

}  // namespace tav

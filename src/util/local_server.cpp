#include "util/local_server.h"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "util/net_loop.h"
#include "util/strf.h"

namespace tav {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

LocalServer::LocalServer(asio::io_context& io, std::string name, std::string what,
                         LocalServerHooks hooks)
    : name_(std::move(name)),
      what_(std::move(what)),
      hooks_(std::move(hooks)),
      io_(io),
      acceptor_(io),
      retry_(io) {}

LocalServer::~LocalServer() = default;

void LocalServer::open(int port) {
    bool ok = listen(port);
    log(ok ? strf("%s sur %s", what_.c_str(), status().addr.c_str())
           : strf("%s : %s", name_.c_str(), status().lastErr.c_str()));
    // On the loop's thread, like every later use of the acceptor.
    if (ok) asio::post(io_, [self = shared_from_this()] { self->acceptNext(); });
}

bool LocalServer::listen(int port) {
    error_code ec;
    if (port < 0 || port > 65535) {
        ec = asio::error::invalid_argument;
    } else {
        tcp::endpoint ep(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
        acceptor_.open(ep.protocol(), ec);
#if !defined(_WIN32)
        // Lets a restart listen again while connections of the old listener still use the port.
        // On Windows the same option would let two servers share the port.
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
        if (!ec) acceptor_.bind(ep, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    }
    std::lock_guard lk(mu_);
    if (ec) {
        error_code ignored;
        acceptor_.close(ignored);
        port_ = port;
        const bool invalid = ec == asio::error::invalid_argument;
        lastErr_ =
            invalid ? strf("port %d invalide (1 à 65535)", port) : strf("port %d occupé", port);
        lastErrCode_ = invalid ? "portInvalid" : "portBusy";
    } else {
        port_ = acceptor_.local_endpoint(ec).port();
    }
    addr_ = strf("127.0.0.1:%d", port_);
    return !ec;
}

void LocalServer::acceptNext() {
    acceptor_.async_accept([self = shared_from_this()](error_code ec, tcp::socket sock) {
        if (!self->acceptor_.is_open()) return;  // closed by stop
        if (ec) {
            // Out of descriptors and the like: the listener is still good, try again shortly.
            self->retry_.expires_after(std::chrono::milliseconds(50));
            self->retry_.async_wait([self](error_code werr) {
                if (!werr) self->acceptNext();
            });
            return;
        }
        self->admit(std::move(sock));
        self->acceptNext();
    });
}

void LocalServer::admit(tcp::socket sock) {
    error_code ignored;
    if (ending_) return;  // the socket closes as it goes
    // A local process opening connections without end must not take the program's
    // descriptors with it, nor lock the station programs out by holding every slot.
    if (static_cast<int>(sessions_.size()) >= kMaxClients) {
        if (!fullTold_)  // once per run, so the log is not flooded
            log(strf("%s : %d clients déjà connectés, le plus inactif est fermé", name_.c_str(),
                     kMaxClients));
        fullTold_ = true;
        evictIdlest();
    } else {
        fullTold_ = false;
    }
    sock.set_option(tcp::no_delay(true), ignored);
    auto session = accepted(std::move(sock));
    session->touch();
    sessions_.push_back(session.get());
    {
        std::lock_guard lk(mu_);
        ++clients_;
        ++running_;
    }
    if (hooks_.statusChanged) hooks_.statusChanged();
    session->begin();
}

void LocalServer::evictIdlest() {
    // Ended ones stay listed until their end runs on this loop: skip those already shut.
    SocketConnection* idlest = nullptr;
    for (SocketConnection* c : sessions_)
        if (c->sock_.is_open() && (!idlest || c->active_ < idlest->active_)) idlest = c;
    if (idlest) {
        idlest->shutdown();
        error_code ignored;
        idlest->sock_.close(ignored);  // marks it ended for the next eviction; its read fails
    }
}

void LocalServer::log(const std::string& line) const {
    if (hooks_.logf) hooks_.logf(line);
}

LocalServer::SocketConnection::SocketConnection(LocalServer& owner, tcp::socket sock)
    : sock_(std::move(sock)), owner_(owner), deadline_(sock_.get_executor()) {}

void LocalServer::SocketConnection::shutdown() {
    error_code ignored;
    sock_.shutdown(tcp::socket::shutdown_both, ignored);
}

void LocalServer::SocketConnection::end() {
    shutdown();
    error_code ignored;
    sock_.close(ignored);
    noDeadline();
    owner_.ended(this);
}

std::string LocalServer::SocketConnection::peerName() const {
    error_code ec;
    const auto ep = sock_.remote_endpoint(ec);
    if (ec) return "?";
    return strf("%s:%u", ep.address().to_string().c_str(), unsigned(ep.port()));
}

void LocalServer::SocketConnection::touch() {
    active_ = std::chrono::steady_clock::now();
}

void LocalServer::SocketConnection::expireAfter(std::chrono::steady_clock::duration d,
                                                std::shared_ptr<Connection> self) {
    deadlineArmed_ = true;
    deadline_.expires_after(d);
    deadline_.async_wait([this, self = std::move(self)](error_code ec) {
        if (ec || !deadlineArmed_) return;
        deadlineArmed_ = false;
        shutdown();
    });
}

void LocalServer::SocketConnection::noDeadline() {
    deadlineArmed_ = false;
    deadline_.cancel();
}

void LocalServer::ended(SocketConnection* c) {
    std::erase(sessions_, c);
    {
        std::lock_guard lk(mu_);
        --clients_;
    }
    if (hooks_.statusChanged) hooks_.statusChanged();
    if (hooks_.clientLeft) hooks_.clientLeft();
    {
        // Counted down after the hooks: once waitIdle returns, nothing calls the owner.
        std::lock_guard lk(mu_);
        --running_;
    }
    idle_.notify_all();
}

void LocalServer::stop() {
    {
        std::lock_guard lk(mu_);
        if (stopped_) return;
        stopped_ = true;
    }
    // Closed before returning, so that a new server can listen on the port at once.
    runOnLoop(io_, [this] {
        error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    });
}

void LocalServer::endConnections() {
    // Past this point no connection is admitted, so waitIdle cannot miss one.
    runOnLoop(io_, [this] {
        ending_ = true;
        for (SocketConnection* c : sessions_) c->shutdown();
    });
}

LocalServerStatus LocalServer::status() const {
    std::lock_guard lk(mu_);
    return {addr_, clients_, lastErr_, lastErrCode_};
}

int LocalServer::clients() const {
    std::lock_guard lk(mu_);
    return clients_;
}

bool LocalServer::listening() const {
    std::lock_guard lk(mu_);
    return lastErr_.empty() && !stopped_;
}

int LocalServer::port() const {
    std::lock_guard lk(mu_);
    return port_;
}

bool LocalServer::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lk(mu_);
    return idle_.wait_for(lk, timeout, [this] { return running_ == 0; });
}

}  // namespace tav

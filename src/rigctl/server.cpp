#include "rigctl/server.h"

#include <array>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "rigctl/commands.h"
#include "rigctl/line_reader.h"
#include "util/strf.h"

namespace tav {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

RigCtl::RigCtl(Private, std::shared_ptr<rigctl::RigAccess> rig, RigCtlHooks hooks)
    : rig_(std::move(rig)), hooks_(std::move(hooks)), acceptor_(io_), retry_(io_) {}

std::shared_ptr<RigCtl> RigCtl::start(int port, std::shared_ptr<rigctl::RigAccess> rig,
                                      RigCtlHooks hooks) {
    auto self = std::make_shared<RigCtl>(Private{}, std::move(rig), std::move(hooks));
    bool ok = self->listen(port);
    std::string msg = ok ? strf("rigctl Hamlib NET sur %s", self->status().addr.c_str())
                         : strf("rigctl : %s", self->status().lastErr.c_str());
    if (self->hooks_.logf) self->hooks_.logf(msg);
    if (ok) {
        self->acceptNext();
        self->acceptThread_ = std::thread([s = self.get()] { s->io_.run(); });
    }
    return self;
}

bool RigCtl::listen(int port) {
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
        lastErr_ = strf("port %d occupé", port);
    } else {
        port_ = acceptor_.local_endpoint(ec).port();
    }
    addr_ = strf("127.0.0.1:%d", port_);
    return !ec;
}

void RigCtl::acceptNext() {
    acceptor_.async_accept([this](error_code ec, tcp::socket sock) {
        if (!acceptor_.is_open()) return;  // closed by Stop
        if (ec) {
            // Out of descriptors and the like: the listener is still good, try again shortly.
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([this](error_code werr) {
                if (!werr) acceptNext();
            });
            return;
        }
        auto self = weak_from_this().lock();
        if (!self) return;  // being destroyed
        error_code ignored;
        bool full, tellFull = false;
        {
            std::lock_guard lk(mu_);
            // Each client has a thread: a local process opening connections without end must
            // not take the program's threads and descriptors with it.
            full = clients_ >= kMaxClients;
            if (!full) {
                ++clients_;
                ++running_;
                fullTold_ = false;
            } else if (!fullTold_) {
                tellFull = fullTold_ = true;  // once per run of refusals, so the log is not flooded
            }
        }
        if (full) {
            sock.close(ignored);
            if (tellFull && hooks_.logf)
                hooks_.logf(
                    strf("rigctl : %d clients déjà connectés, connexion refusée", kMaxClients));
            acceptNext();
            return;
        }
        sock.set_option(tcp::no_delay(true), ignored);
        if (hooks_.statusChanged) hooks_.statusChanged();
        try {
            std::thread([s = std::move(self), sock = std::move(sock)]() mutable {
                s->serve(std::move(sock));
            }).detach();
        } catch (const std::system_error& e) {
            // no thread for it: the socket went with the lambda; undo the count
            if (hooks_.logf) hooks_.logf(strf("rigctl : client refusé (%s)", e.what()));
            {
                std::lock_guard lk(mu_);
                --clients_;
                --running_;
            }
            idle_.notify_all();
            if (hooks_.statusChanged) hooks_.statusChanged();
        }
        acceptNext();
    });
}

void RigCtl::serve(tcp::socket sock) {
    bool ending;
    {
        std::lock_guard lk(mu_);
        ending = ending_;
        if (!ending) conns_.push_back(&sock);
    }
    rigctl::LineReader reader;
    auto onLine = [&](std::string_view raw) {
        std::string_view line = rigctl::trimLine(raw);
        if (line.empty()) return true;
        rigctl::Reply r = rigctl::handle(*rig_, line);
        if (!r.text.empty()) {
            error_code ignored;  // a dead peer shows at the next read
            asio::write(sock, asio::buffer(r.text), ignored);
        }
        return !r.quit;
    };
    std::array<char, 4096> buf;
    while (!ending) {
        error_code ec;
        size_t n = sock.read_some(asio::buffer(buf), ec);
        if (n > 0 && !reader.feed(std::string_view(buf.data(), n), onLine)) break;
        if (ec) {
            if (ec == asio::error::eof) reader.finish(onLine);
            break;
        }
    }
    {
        std::lock_guard lk(mu_);
        std::erase(conns_, &sock);
    }
    error_code ignored;
    sock.shutdown(tcp::socket::shutdown_both, ignored);
    sock.close(ignored);
    {
        std::lock_guard lk(mu_);
        --clients_;
    }
    if (hooks_.statusChanged) hooks_.statusChanged();
    if (hooks_.clientLeft) hooks_.clientLeft();
    {
        std::lock_guard lk(mu_);
        --running_;
    }
    idle_.notify_all();
}

void RigCtl::stop() {
    {
        std::lock_guard lk(mu_);
        if (stopped_) return;
        stopped_ = true;
    }
    asio::post(io_, [this] {
        error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    });
    if (!acceptThread_.joinable()) return;
    // The last owner can be the accept thread itself, when starting a connection thread failed.
    if (acceptThread_.get_id() == std::this_thread::get_id())
        acceptThread_.detach();
    else
        acceptThread_.join();
}

void RigCtl::endConnections() {
    std::lock_guard lk(mu_);
    ending_ = true;
    // Under the lock so that no socket is closed meanwhile; a shutdown does not block, and it
    // wakes the thread from its read or from a write to a peer that stopped reading.
    for (tcp::socket* s : conns_) {
        error_code ignored;
        s->shutdown(tcp::socket::shutdown_both, ignored);
    }
}

RigCtl::~RigCtl() {
    stop();
}

RigCtlStatus RigCtl::status() const {
    std::lock_guard lk(mu_);
    return {addr_, clients_, lastErr_};
}

int RigCtl::clients() const {
    std::lock_guard lk(mu_);
    return clients_;
}

bool RigCtl::listening() const {
    std::lock_guard lk(mu_);
    return lastErr_.empty() && !stopped_;
}

int RigCtl::port() const {
    std::lock_guard lk(mu_);
    return port_;
}

bool RigCtl::waitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lk(mu_);
    return idle_.wait_for(lk, timeout, [this] { return running_ == 0; });
}

Json rigStatusRecord(bool on, const RigCtl* rig) {
    Json d = Json::object();
    d["on"] = on;
    if (rig) {
        RigCtlStatus s = rig->status();
        d["addr"] = s.addr;
        d["clients"] = s.clients;
        if (!s.lastErr.empty()) d["error"] = s.lastErr;
    }
    return d;
}

}  // namespace tav

#include "rigctl/server.h"

#include <array>
#include <future>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "rigctl/commands.h"
#include "rigctl/line_reader.h"
#include "util/strf.h"

namespace tav {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// One client: reads lines, answers each, writes the answers of one read before reading more,
// so a client that does not read its answers stops being read.
class RigCtl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(std::shared_ptr<RigCtl> server, tcp::socket sock)
        : server_(std::move(server)), sock_(std::move(sock)) {}

    void read() {
        sock_.async_read_some(
            asio::buffer(buf_),
            [self = shared_from_this()](error_code ec, size_t n) { self->onRead(ec, n); });
    }

    // Wakes a pending read or write with an error, which ends the session.
    void shutdown() {
        error_code ignored;
        sock_.shutdown(tcp::socket::shutdown_both, ignored);
    }

private:
    void onRead(error_code ec, size_t n) {
        auto onLine = [this](std::string_view raw) {
            std::string_view line = rigctl::trimLine(raw);
            if (line.empty()) return true;
            rigctl::Reply r = rigctl::handle(*server_->rig_, line);
            out_ += r.text;
            return !r.quit;
        };
        bool more = !ec;
        if (n > 0 && !reader_.feed(std::string_view(buf_.data(), n), onLine)) more = false;
        if (ec == asio::error::eof) reader_.finish(onLine);
        if (out_.empty()) {
            if (more)
                read();
            else
                end();
            return;
        }
        asio::async_write(sock_, asio::buffer(out_),
                          [self = shared_from_this(), more](error_code werr, size_t) {
                              self->out_.clear();
                              if (more && !werr) return self->read();
                              self->end();
                          });
    }

    void end() {
        shutdown();
        error_code ignored;
        sock_.close(ignored);
        server_->ended(this);
    }

    const std::shared_ptr<RigCtl> server_;
    tcp::socket sock_;
    rigctl::LineReader reader_;
    std::array<char, 4096> buf_{};
    std::string out_;
};

RigCtl::RigCtl(Private, asio::io_context& io, std::shared_ptr<rigctl::RigAccess> rig,
               RigCtlHooks hooks)
    : rig_(std::move(rig)), hooks_(std::move(hooks)), io_(io), acceptor_(io), retry_(io) {}

std::shared_ptr<RigCtl> RigCtl::start(asio::io_context& io, int port,
                                      std::shared_ptr<rigctl::RigAccess> rig, RigCtlHooks hooks) {
    auto self = std::make_shared<RigCtl>(Private{}, io, std::move(rig), std::move(hooks));
    bool ok = self->listen(port);
    std::string msg = ok ? strf("rigctl Hamlib NET sur %s", self->status().addr.c_str())
                         : strf("rigctl : %s", self->status().lastErr.c_str());
    if (self->hooks_.logf) self->hooks_.logf(msg);
    // On the loop's thread, like every later use of the acceptor.
    if (ok) asio::post(io, [self] { self->acceptNext(); });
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

void RigCtl::admit(tcp::socket sock) {
    error_code ignored;
    if (ending_) return;  // the socket closes as it goes
    // A local process opening connections without end must not take the program's
    // descriptors with it.
    if (static_cast<int>(sessions_.size()) >= kMaxClients) {
        if (!fullTold_ && hooks_.logf)  // once per run of refusals, so the log is not flooded
            hooks_.logf(strf("rigctl : %d clients déjà connectés, connexion refusée", kMaxClients));
        fullTold_ = true;
        return;
    }
    fullTold_ = false;
    sock.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(shared_from_this(), std::move(sock));
    sessions_.push_back(session.get());
    {
        std::lock_guard lk(mu_);
        ++clients_;
        ++running_;
    }
    if (hooks_.statusChanged) hooks_.statusChanged();
    session->read();
}

void RigCtl::ended(Session* s) {
    std::erase(sessions_, s);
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

void RigCtl::onLoop(const std::function<void()>& fn) {
    if (io_.get_executor().running_in_this_thread()) return fn();
    std::promise<void> done;
    asio::post(io_, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

void RigCtl::stop() {
    {
        std::lock_guard lk(mu_);
        if (stopped_) return;
        stopped_ = true;
    }
    // Closed before returning, so that a new server can listen on the port at once.
    onLoop([this] {
        error_code ignored;
        acceptor_.close(ignored);
        retry_.cancel();
    });
}

void RigCtl::endConnections() {
    // Past this point no connection is admitted, so waitIdle cannot miss one.
    onLoop([this] {
        ending_ = true;
        for (Session* s : sessions_) s->shutdown();
    });
}

RigCtl::~RigCtl() = default;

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

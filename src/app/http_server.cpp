#include "app/http_server.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "app/http_session.h"
#include "app/http_state.h"
#include "app/ws_client.h"
#include "util/net_loop.h"

namespace tav {

namespace net = boost::asio;
using Tcp = net::ip::tcp;

namespace {
// Page messages are short; two workers keep one slow handler from holding up another page.
constexpr int kDispatchThreads = 2;
// After a failed accept (out of descriptors, most often) the listener is tried again after this
// pause rather than at once, which would spin the loop.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
}  // namespace

// The acceptor and its pause timer. Its own object, held by its pending handlers, so an accept
// completing after the server is gone finds it.
class HttpServer::Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(net::io_context& ioc, std::shared_ptr<HttpState> state)
        : ioc_(ioc), acceptor_(ioc), pause_(ioc), state_(std::move(state)) {}

    bool open(boost::system::error_code& ec) {
        const Tcp::endpoint ep(net::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol(), ec);
        if (!ec) acceptor_.bind(ep, ec);
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) return false;
        state_->port = acceptor_.local_endpoint(ec).port();
        return !ec;
    }

    // The loop's thread, as every use below.
    void accept() {
        if (state_->stopped) return;
        acceptor_.async_accept(
            net::make_strand(ioc_),
            [self = shared_from_this()](boost::system::error_code ec, Tcp::socket socket) {
                if (ec == net::error::operation_aborted || !self->acceptor_.is_open() ||
                    self->state_->stopped)
                    return;
                if (ec) {
                    self->pause_.expires_after(kAcceptPause);
                    self->pause_.async_wait([self](boost::system::error_code werr) {
                        if (!werr) self->accept();
                    });
                    return;
                }
                if (self->makeRoom()) {
                    auto s = std::make_shared<HttpSession>(std::move(socket), self->state_);
                    self->state_->sessions.push_back(s);
                    s->run();
                }
                self->accept();
            });
    }

    void close() {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        pause_.cancel();
    }

private:
    // Room for one more connection; false when every one held is busy answering.
    bool makeRoom() {
        auto& sessions = state_->sessions;
        std::erase_if(sessions, [](const std::weak_ptr<HttpSession>& w) { return w.expired(); });
        if (sessions.size() < kMaxConnections) return true;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            auto s = it->lock();
            if (s && s->idle()) {
                s->drop();
                sessions.erase(it);
                return true;
            }
        }
        return false;  // the new socket closes as it goes out of scope
    }

    net::io_context& ioc_;
    Tcp::acceptor acceptor_;
    net::steady_timer pause_;
    const std::shared_ptr<HttpState> state_;
};

HttpServer::HttpServer(NetLoop& net, PageHub& hub, PageHooks hooks)
    : ioc_(net.context()),
      state_(std::make_shared<HttpState>(hub, std::move(hooks), kDispatchThreads)),
      listener_(std::make_shared<Listener>(ioc_, state_)) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::listen(std::string& error) {
    boost::system::error_code ec;
    if (!listener_->open(ec)) {
        error = ec.message();
        return false;
    }
    net::post(ioc_, [listener = listener_] { listener->accept(); });
    return true;
}

uint16_t HttpServer::port() const {
    return state_->port.load();
}

void HttpServer::stop() {
    if (stopped_.exchange(true)) return;
    runOnLoop(ioc_, [this] {
        // Past this, on the loop's thread, no handler calls the hub or a hook, nor queues a
        // message: what is already queued is handled before stop() returns.
        state_->stopped = true;
        listener_->close();
        for (const auto& w : state_->sessions)
            if (auto s = w.lock()) s->drop();
        for (const auto& w : state_->pages)
            if (auto c = w.lock()) state_->hub.leave(c);
        state_->sessions.clear();
        state_->pages.clear();
    });
    state_->dispatch.join();
}

}  // namespace tav

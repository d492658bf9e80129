#include "app/http_server.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/strand.hpp>

#include "app/http_session.h"

namespace tav {

namespace net = boost::asio;
using Tcp = net::ip::tcp;

namespace {
// Page messages are short; two workers keep one slow handler from holding up another page.
constexpr int kDispatchThreads = 2;
// After a failed accept (out of descriptors, most often) the listener is tried again after this
// pause rather than at once, which would spin the I/O thread.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
}  // namespace

HttpServer::HttpServer(PageHub& hub, PageHooks hooks)
    : hub_(hub),
      hooks_(std::move(hooks)),
      acceptor_(ioc_),
      acceptPause_(ioc_),
      dispatch_(kDispatchThreads) {}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::listen(std::string& error) {
    boost::system::error_code ec;
    const Tcp::endpoint ep(net::ip::make_address("127.0.0.1"), 0);
    acceptor_.open(ep.protocol(), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    port_ = acceptor_.local_endpoint(ec).port();
    doAccept();
    thread_ = std::thread([this] {
        // Errors inside handlers are the connections' own; the server thread carries on.
        for (;;) {
            try {
                ioc_.run();
                return;
            } catch (...) {}
        }
    });
    return true;
}

void HttpServer::doAccept() {
    acceptor_.async_accept(net::make_strand(ioc_),
                           [this](boost::system::error_code ec, Tcp::socket socket) {
                               if (ec == net::error::operation_aborted || !acceptor_.is_open())
                                   return;
                               if (ec) {
                                   acceptPause_.expires_after(kAcceptPause);
                                   acceptPause_.async_wait([this](boost::system::error_code werr) {
                                       if (!werr) doAccept();
                                   });
                                   return;
                               }
                               if (makeRoom()) {
                                   auto s = std::make_shared<HttpSession>(std::move(socket), hub_,
                                                                          hooks_, dispatch_, port_);
                                   sessions_.push_back(s);
                                   s->run();
                               }
                               doAccept();
                           });
}

bool HttpServer::makeRoom() {
    std::erase_if(sessions_, [](const std::weak_ptr<HttpSession>& w) { return w.expired(); });
    if (sessions_.size() < kMaxConnections) return true;
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        auto s = it->lock();
        if (s && s->idle()) {
            s->drop();
            sessions_.erase(it);
            return true;
        }
    }
    return false;  // the new socket closes as it goes out of scope
}

void HttpServer::stop() {
    if (stopped_.exchange(true)) return;
    ioc_.stop();
    if (thread_.joinable()) thread_.join();
    dispatch_.join();
    boost::system::error_code ec;
    acceptor_.close(ec);  // no thread runs the context any more
}

}  // namespace tav

#pragma once
// The local HTTP server: the listener on 127.0.0.1, the page files and the "/ws" upgrade.
// One I/O thread runs every socket; page messages are handled on a small pool beside it.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/page_hub.h"

namespace tav {

class HttpSession;

class HttpServer {
public:
    // Connections still at the HTTP stage at once (pages past the upgrade are not counted).
    static constexpr size_t kMaxConnections = 256;

    // The pages go to `hub`; `hooks` answer for the rest (key, hello, messages, a page leaving).
    HttpServer(PageHub& hub, PageHooks hooks);
    ~HttpServer();  // stop()

    // Binds 127.0.0.1 at a port the system chooses and starts serving. False with `error`.
    bool listen(std::string& error);
    uint16_t port() const { return port_.load(); }
    // Closes the listener, ends the I/O thread and the message pool. Idempotent.
    void stop();

private:
    void doAccept();
    // Room for one more connection; false when every one held is busy answering.
    bool makeRoom();

    PageHub& hub_;
    const PageHooks hooks_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptPause_;
    std::list<std::weak_ptr<HttpSession>> sessions_;  // oldest first; the I/O thread's only
    boost::asio::thread_pool dispatch_;
    std::thread thread_;
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace tav

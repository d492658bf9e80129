#pragma once
// The local HTTP server: the listener on 127.0.0.1, the page files and the "/ws" upgrade.
// One I/O thread runs every socket; page messages are handled on a small pool beside it.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

namespace tav {

class App;

class HttpServer {
public:
    explicit HttpServer(App& app);
    ~HttpServer();  // stop()

    // Binds 127.0.0.1 at a port the system chooses and starts serving. False with `error`.
    bool listen(std::string& error);
    uint16_t port() const { return port_.load(); }
    // Closes the listener, ends the I/O thread and the message pool. Idempotent.
    void stop();

private:
    void doAccept();

    App& app_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::thread_pool dispatch_;
    std::thread thread_;
    std::atomic<uint16_t> port_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace tav

#pragma once
// The local HTTP server: the listener on 127.0.0.1, the page files and the "/ws" upgrade. Every
// socket runs on the program's network loop, beside the rigctl and flrig servers; page messages
// are handled on a small pool, off the loop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "app/page_hub.h"

namespace tav {

class NetLoop;
struct HttpState;

class HttpServer {
public:
    // Connections still at the HTTP stage at once (pages past the upgrade are not counted).
    static constexpr size_t kMaxConnections = 256;

    // Serves on `net`'s loop, which outlives the server. The pages go to `hub`; `hooks` answer
    // for the rest (key, hello, messages, a page leaving).
    HttpServer(NetLoop& net, PageHub& hub, PageHooks hooks);
    ~HttpServer();  // stop()
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds 127.0.0.1 at a port the system chooses and starts serving. False with `error`.
    bool listen(std::string& error);
    uint16_t port() const;
    // Closes the listener and every connection on the loop (each page leaves the hub), then
    // waits for the page messages being handled: no hook runs once it returns. Handlers still
    // pending on the loop hold what they use and call nothing. Idempotent. Not from a message
    // handler, which it would wait for.
    void stop();

private:
    class Listener;

    boost::asio::io_context& ioc_;
    std::shared_ptr<HttpState> state_;
    std::shared_ptr<Listener> listener_;
    std::atomic<bool> stopped_{false};
};

}  // namespace tav

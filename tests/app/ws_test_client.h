#pragma once
// A page stand-in: a WebSocket client that keeps every JSON message the program sends.
// The stream lives on one I/O thread of its own (Beast streams are not thread-safe): reads run
// there as a loop, and sends from any thread are handed to it and waited for.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

namespace tav::test {

class WsTestClient {
public:
    using Json = nlohmann::json;
    using Pred = std::function<bool(const Json&)>;

    // Connects to ws://127.0.0.1:port/ws with the page's key (App::pageKey(), or the "k" of the
    // address the program printed); ok() tells whether the handshake passed.
    WsTestClient(uint16_t port, const std::string& key);
    ~WsTestClient();

    bool ok() const { return ok_; }
    bool open() const;  // the read loop still runs
    // Sends one text message; returns once it is written (or the connection has failed).
    void send(const std::string& text);
    void send(const char* text) { send(std::string(text)); }
    void send(const Json& msg) { send(msg.dump()); }

    size_t count() const;  // messages received so far
    // Arrival times of the binary messages (scope frames) received so far.
    std::vector<std::chrono::steady_clock::time_point> binaryTimes() const;
    std::vector<Json> since(size_t from) const;
    // The first message from index `from` on that satisfies `pred`, waiting up to `timeout`.
    std::optional<Json> waitFor(const Pred& pred, std::chrono::milliseconds timeout,
                                size_t from = 0) const;
    // Shorthand: a message of type `t` (and the extra condition, if any).
    std::optional<Json> waitType(const std::string& t, std::chrono::milliseconds timeout,
                                 size_t from = 0, const Pred& also = nullptr) const;

private:
    struct Outgoing;

    // These run on the I/O thread only.
    void doRead();
    void onRead(boost::beast::error_code ec);
    void doWrite();
    void onWrite(boost::beast::error_code ec);

    boost::asio::io_context ioc_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer in_;
    std::deque<std::shared_ptr<Outgoing>> out_;  // front is being written
    bool failed_ = false;                        // no more writes: the stream is gone
    bool ok_ = false;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<Json> got_;
    std::vector<std::chrono::steady_clock::time_point> binary_;
    bool open_ = false;
    std::thread io_;
};

}  // namespace tav::test

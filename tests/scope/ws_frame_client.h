#pragma once
// A page stand-in that keeps what the scope streams: the binary frames with their arrival
// times, and the "scopestat" records.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

namespace tav::test {

class WsFrameClient {
public:
    struct Frame {
        std::chrono::steady_clock::time_point at;
        std::string bytes;
    };

    // ws://127.0.0.1:port/ws with the page's key.
    WsFrameClient(std::uint16_t port, const std::string& key);
    ~WsFrameClient();

    bool ok() const { return ok_; }
    void send(const nlohmann::json& msg);
    std::vector<Frame> frames() const;
    std::vector<nlohmann::json> scopestats() const;
    std::size_t frameCount() const;
    // Keep only arrival times from now on (long runs).
    void timesOnly(bool on);
    std::vector<std::chrono::steady_clock::time_point> times() const;

private:
    void readLoop();

    boost::asio::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    bool ok_ = false;
    mutable std::mutex mu_;
    std::vector<Frame> frames_;
    std::vector<std::chrono::steady_clock::time_point> times_;
    std::vector<nlohmann::json> stats_;
    bool timesOnly_ = false;
    std::thread reader_;
    std::mutex writeMu_;
};

}  // namespace tav::test

/*
 * Connects to a WebSocket on the local host and gathers what arrives on a reader thread, started
 * only once the handshake succeeds. Arrivals are stored under one mutex, and the accessors return
 * copies taken under it. Destruction shuts the socket down first, which ends the reader's blocking
 * read and lets it be joined.
 */
#include "ws_frame_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace tav::test {

namespace beast = boost::beast;
using Tcp = boost::asio::ip::tcp;

WsFrameClient::WsFrameClient(std::uint16_t port, const std::string& key) : ws_(ioc_) {
    beast::error_code ec;
    Tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), port);
    beast::get_lowest_layer(ws_).socket().connect(ep, ec);
    if (ec) return;
    ws_.set_option(
        beast::websocket::stream_base::decorator([port](beast::websocket::request_type& req) {
            req.set(beast::http::field::origin, "http://127.0.0.1:" + std::to_string(port));
        }));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws?k=" + key, ec);
    if (ec) return;
    ok_ = true;
    reader_ = std::thread([this] { readLoop(); });
}

WsFrameClient::~WsFrameClient() {
    beast::error_code ec;
    // Closed only once the reader is gone: closing under its blocking read is a race.
    beast::get_lowest_layer(ws_).socket().shutdown(Tcp::socket::shutdown_both, ec);
    if (reader_.joinable()) reader_.join();
    beast::get_lowest_layer(ws_).socket().close(ec);
}

void WsFrameClient::readLoop() {
    for (;;) {
        // A new buffer for each message: read() appends, so a reused one would still hold the
        // previous message.
        beast::flat_buffer buf;
        beast::error_code ec;
        ws_.read(buf, ec);
        if (ec) return;
        // Taken before the copy and the lock, so waiting for an accessor does not delay the
        // arrival time.
        auto now = std::chrono::steady_clock::now();
        std::string data = beast::buffers_to_string(buf.data());
        std::lock_guard lk(mu_);
        if (ws_.got_binary()) {
            times_.push_back(now);
            if (!timesOnly_) frames_.push_back({now, std::move(data)});
            continue;
        }
        // Parsed without exceptions: malformed text gives a discarded value, which is_object()
        // turns away.
        auto j = nlohmann::json::parse(data, nullptr, false);
        if (j.is_object() && j.value("t", "") == "scopestat") stats_.push_back(j["d"]);
    }
}

void WsFrameClient::send(const nlohmann::json& msg) {
    // Beast allows one write at a time, so senders queue here; a failed write is dropped silently.
    std::lock_guard lk(writeMu_);
    beast::error_code ec;
    ws_.text(true);
    ws_.write(boost::asio::buffer(msg.dump()), ec);
}

std::vector<WsFrameClient::Frame> WsFrameClient::frames() const {
    std::lock_guard lk(mu_);
    return frames_;
}

std::vector<nlohmann::json> WsFrameClient::scopestats() const {
    std::lock_guard lk(mu_);
    return stats_;
}

std::size_t WsFrameClient::frameCount() const {
    std::lock_guard lk(mu_);
    return times_.size();
}

void WsFrameClient::timesOnly(bool on) {
    // Frames already kept stay, and frameCount() goes on rising because it counts times_.
    std::lock_guard lk(mu_);
    timesOnly_ = on;
}

std::vector<std::chrono::steady_clock::time_point> WsFrameClient::times() const {
    std::lock_guard lk(mu_);
    return times_;
}

}  // namespace tav::test

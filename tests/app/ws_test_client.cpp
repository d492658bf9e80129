#include "ws_test_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

namespace tav::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

WsTestClient::WsTestClient(uint16_t port) : ws_(ioc_) {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return;
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws?v=3", ec);
    if (ec) return;
    ok_ = true;
    open_ = true;
    reader_ = std::thread([this] { readLoop(); });
}

WsTestClient::~WsTestClient() {
    beast::error_code ec;
    // The shutdown ends the reader's blocking read; the socket is closed only once the reader
    // is gone, since closing it under a read on another thread is a race.
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    if (reader_.joinable()) reader_.join();
    beast::get_lowest_layer(ws_).socket().close(ec);
}

void WsTestClient::readLoop() {
    for (;;) {
        beast::flat_buffer buf;
        beast::error_code ec;
        ws_.read(buf, ec);
        if (ec) break;
        if (!ws_.got_text()) {
            std::lock_guard lk(mu_);
            binary_.push_back(std::chrono::steady_clock::now());
            continue;
        }
        Json j = Json::parse(beast::buffers_to_string(buf.data()), nullptr, false);
        {
            std::lock_guard lk(mu_);
            got_.push_back(std::move(j));
        }
        cv_.notify_all();
    }
    {
        std::lock_guard lk(mu_);
        open_ = false;
    }
    cv_.notify_all();
}

bool WsTestClient::open() const {
    std::lock_guard lk(mu_);
    return open_;
}

void WsTestClient::send(const std::string& text) {
    std::lock_guard lk(writeMu_);
    beast::error_code ec;
    ws_.text(true);
    ws_.write(boost::asio::buffer(text), ec);
}

size_t WsTestClient::count() const {
    std::lock_guard lk(mu_);
    return got_.size();
}

std::vector<std::chrono::steady_clock::time_point> WsTestClient::binaryTimes() const {
    std::lock_guard lk(mu_);
    return binary_;
}

std::vector<WsTestClient::Json> WsTestClient::since(size_t from) const {
    std::lock_guard lk(mu_);
    if (from >= got_.size()) return {};
    return {got_.begin() + static_cast<long>(from), got_.end()};
}

std::optional<WsTestClient::Json> WsTestClient::waitFor(const Pred& pred,
                                                        std::chrono::milliseconds timeout,
                                                        size_t from) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lk(mu_);
    size_t i = from;
    for (;;) {
        for (; i < got_.size(); ++i)
            if (pred(got_[i])) return got_[i];
        if (cv_.wait_until(lk, deadline) == std::cv_status::timeout) {
            for (; i < got_.size(); ++i)
                if (pred(got_[i])) return got_[i];
            return std::nullopt;
        }
    }
}

std::optional<WsTestClient::Json> WsTestClient::waitType(const std::string& t,
                                                         std::chrono::milliseconds timeout,
                                                         size_t from, const Pred& also) const {
    return waitFor(
        [&](const Json& m) {
            return m.is_object() && m.value("t", "") == t && (!also || also(m));
        },
        timeout, from);
}

}  // namespace tav::test

// The "/ws" endpoint as a transport: handshake rules, the read limit, the bounded send queue.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "app_fixture.h"

namespace tav {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using namespace std::chrono_literals;

// A bare WebSocket client with full control of its handshake headers and of when it reads.
struct RawPage {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws{ioc};
    int status = 0;  // HTTP status of the handshake answer (101 when upgraded)

    RawPage(uint16_t port, std::optional<std::string> origin, const std::string& target) {
        beast::get_lowest_layer(ws).connect(
            net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (origin) req.set(http::field::origin, *origin);
        }));
        ws.read_message_max(8 << 20);
        websocket::response_type res;
        beast::error_code ec;
        ws.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
        status = res.result_int();
    }
    // Reads one message within `timeout`; nullopt on time-out or failure (`failed` tells).
    // A read that times out stays pending and is picked up by the next call, so the stream
    // stays usable.
    std::optional<std::string> read(std::chrono::milliseconds timeout, bool* failed = nullptr) {
        if (!pending_) {
            pending_ = true;
            done_ = false;
            buf_.clear();
            ws.async_read(buf_, [this](beast::error_code e, std::size_t) {
                done_ = true;
                ec_ = e;
            });
        }
        ioc.restart();
        ioc.run_for(timeout);
        if (failed) *failed = done_ && ec_;
        if (!done_) return std::nullopt;
        pending_ = false;
        if (ec_) return std::nullopt;
        return beast::buffers_to_string(buf_.data());
    }

private:
    beast::flat_buffer buf_;
    beast::error_code ec_;
    bool pending_ = false;
    bool done_ = false;
};

class WsTransport : public test::AppFixture {
protected:
    // What the page asks for: its key comes from its own address.
    std::string target() const { return "/ws?k=" + app_->pageKey(); }
};

TEST_F(WsTransport, OriginRule) {
    const std::string p = std::to_string(app_->port());
    const struct {
        std::optional<std::string> origin;
        int status;
    } cases[] = {
        {std::nullopt, 101},
        {"http://127.0.0.1:" + p, 101},
        {"http://evil.example", 403},
        {"http://evil.example:" + p, 403},
        {"http://127.0.0.1:1" + p, 403},
        {"http://localhost:" + p, 403},  // the request itself names 127.0.0.1
        {"null", 403},
        {"", 403},
    };
    for (const auto& c : cases) {
        RawPage page(app_->port(), c.origin, target());
        EXPECT_EQ(page.status, c.status) << c.origin.value_or("(none)");
    }
}

TEST_F(WsTransport, KeyRule) {
    const std::string key = app_->pageKey();
    std::string wrong = key;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/ws?x=3&k=" + key, 101},
        {"/ws?k=" + key + "&x=3", 101},
        {"/ws", 403},
        {"/ws?x=3", 403},
        {"/ws?k", 403},
        {"/ws?k=", 403},
        {"/ws?x=3&k=" + wrong, 403},
        {"/ws?x=3&k=" + key.substr(1), 403},
        {"/ws?x=3&k=" + key + key, 403},
        {"/ws?x=3&k=" + key.substr(0, 32) + "%" + key.substr(32), 403},
        {"/ws?x=" + key, 403},
    };
    for (const auto& c : cases) {
        RawPage page(app_->port(), std::nullopt, c.target);
        EXPECT_EQ(page.status, c.status) << c.target;
    }
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(App(dir_.string()).pageKey(), key) << "the folder keeps its key";
}

TEST_F(WsTransport, RefusedHandshakeCreatesNoPage) {
    RawPage bad(app_->port(), "http://evil.example", target());
    ASSERT_EQ(bad.status, 403);
    EXPECT_EQ(app_->pages().clientCount(), 0u);
    RawPage good(app_->port(), std::nullopt, target());
    ASSERT_EQ(good.status, 101);
    const auto hello = good.read(3s);  // registered pages get their hello
    ASSERT_TRUE(hello.has_value());
    EXPECT_NE(hello->find("\"hello\""), std::string::npos);
    EXPECT_EQ(app_->pages().clientCount(), 1u);
}

TEST_F(WsTransport, ClosedPageLeavesTheSet) {
    {
        RawPage page(app_->port(), std::nullopt, target());
        ASSERT_EQ(page.status, 101);
        ASSERT_TRUE(page.read(3s).has_value());
        EXPECT_EQ(app_->pages().clientCount(), 1u);
    }  // socket closed without a closing handshake
    for (int i = 0; i < 100 && app_->pages().clientCount() != 0; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(app_->pages().clientCount(), 0u);
}

TEST_F(WsTransport, MessageOverOneMebibyteEndsOnlyThatConnection) {
    test::WsTestClient& other = page();
    RawPage big(app_->port(), std::nullopt, target());
    ASSERT_EQ(big.status, 101);
    ASSERT_TRUE(big.read(3s).has_value());  // hello

    // Exactly 1 MiB is accepted (not JSON: ignored, connection kept).
    big.ws.text(true);
    big.ws.write(net::buffer(std::string(1 << 20, 'x')));
    app_->pages().broadcast({{"t", "log"}, {"l", "encore là"}});
    auto still = big.read(5s);
    ASSERT_TRUE(still.has_value());
    EXPECT_NE(still->find("encore là"), std::string::npos);

    // One byte more ends it.
    big.ws.write(net::buffer(std::string((1 << 20) + 1, 'x')));
    bool failed = false;
    for (int i = 0; i < 10 && !failed; ++i) big.read(1s, &failed);
    EXPECT_TRUE(failed);

    // The other page is untouched.
    const size_t from = other.count();
    app_->pages().broadcast({{"t", "log"}, {"l", "toujours"}});
    EXPECT_TRUE(other.waitType("log", 5s, from).has_value());
    EXPECT_TRUE(other.open());
    for (int i = 0; i < 100 && app_->pages().clientCount() != 1; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(app_->pages().clientCount(), 1u);
}

TEST_F(WsTransport, BinaryMessagesKeepTheirType) {
    RawPage page(app_->port(), std::nullopt, target());
    ASSERT_EQ(page.status, 101);
    ASSERT_TRUE(page.read(3s).has_value());
    std::string frame(878, '\0');
    frame[0] = 'S';
    frame[877] = '\xff';
    app_->pages().broadcastBin(frame);
    const auto got = page.read(3s);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(page.ws.got_text());
    EXPECT_EQ(*got, frame);
    app_->pages().broadcast({{"t", "log"}, {"l", "x"}});
    ASSERT_TRUE(page.read(3s).has_value());
    EXPECT_TRUE(page.ws.got_text());
}

TEST_F(WsTransport, SlowPageMissesMessagesButNeverHoldsUpTheOthers) {
    test::WsTestClient& fast = page();
    RawPage slow(app_->port(), std::nullopt, target());
    ASSERT_EQ(slow.status, 101);
    ASSERT_TRUE(slow.read(3s).has_value());  // hello; then it stops reading

    constexpr int kCount = 600;  // 600 x 64 KiB: far more than socket buffers plus 64 queued
    const std::string pad(64 * 1024, 'p');
    size_t from = fast.count();
    for (int i = 0; i < kCount; ++i) {
        app_->pages().broadcast({{"t", "log"}, {"l", pad}, {"seq", i}});
        // The fast page keeps up, so whatever it misses would be the sender's fault.
        const auto got = fast.waitFor(
            [i](const nlohmann::json& m) { return m.value("seq", -1) == i; }, 5s, from);
        ASSERT_TRUE(got.has_value()) << "fast page missed " << i;
        from = fast.count() - 1;
    }

    int received = 0, last = -1;
    bool ordered = true;
    while (auto m = slow.read(1500ms)) {
        const auto j = nlohmann::json::parse(*m);
        const int seq = j.value("seq", -1);
        ordered = ordered && seq > last;
        last = seq;
        ++received;
    }
    EXPECT_GT(received, 0);
    EXPECT_LT(received, kCount);  // the full queue dropped messages for this page only
    EXPECT_TRUE(ordered);
    // Once it has caught up, new messages reach it again.
    app_->pages().broadcast({{"t", "log"}, {"l", "rattrapé"}, {"seq", kCount}});
    const auto again = slow.read(5s);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(nlohmann::json::parse(*again).value("seq", -1), kCount);
}

}  // namespace
}  // namespace tav

/*
 * Runs the flrig server in the test process on a port the system picks, in front of a fake rig,
 * and talks to it over real loopback connections. The HTTP client sends well-formed requests, with
 * XML-RPC calls formatted and parsed by the program's own functions; a plain TCP client sends what
 * an HTTP library would not. A call is checked both in the answer and in the fake rig's state. The
 * last test needs no server: it checks the host name rule directly.
 */
#include "flrig/server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "flrig/methods.h"
#include "flrig/xmlrpc.h"
#include "rigctl/fake_rig.h"
#include "rigctl/tcp_client.h"
#include "util/net_loop.h"

namespace tav {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;
using Headers = std::vector<std::pair<std::string, std::string>>;

// A blocking HTTP client on one kept connection, with a time-out on every exchange.
class HttpClient {
public:
    // A failed connection is kept as a flag, not thrown, so a test can assert on connected()
    // before it sends.
    explicit HttpClient(int port) : stream_(io_) {
        boost::system::error_code ec;
        stream_.connect(
            {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
        connected_ = !ec;
    }
    bool connected() const { return connected_; }

    // The answer, or a response with status 0 when none came.
    http::response<http::string_body> send(http::verb verb, std::string body,
                                           const Headers& headers = {{"Host", "127.0.0.1:12345"}}) {
        http::request<http::string_body> req{verb, "/RPC2", 11};
        // insert keeps repeated names where set would replace them: the "two hosts" row depends on
        // both Host fields being sent.
        for (const auto& [k, v] : headers) req.insert(k, v);
        req.set(http::field::content_type, "text/xml");
        req.body() = std::move(body);
        // Derives Content-Length from the body, so it has to come after the body is in place.
        req.prepare_payload();
        http::response<http::string_body> res;
        // A new response starts out as 200; without this, a failed write would pass for a success.
        res.result(0u);
        boost::system::error_code ec;
        stream_.expires_after(5s);
        http::write(stream_, req, ec);
        if (ec) return res;
        http::read(stream_, buf_, res, ec);
        if (ec) res.result(0u);
        return res;
    }

    // Empty for a status other than 200 or a body that does not parse. A fault still comes back as
    // a value, since it travels with status 200, so callers look at `fault` themselves.
    std::optional<flrig::Response> call(const std::string& method,
                                        const std::vector<Json>& p = {}) {
        auto res = send(http::verb::post, flrig::formatCall(method, p));
        if (res.result() != http::status::ok) return std::nullopt;
        return flrig::parseResponse(res.body());
    }

private:
    // Declared before the stream built on it, so it is destroyed after it.
    boost::asio::io_context io_;
    beast::tcp_stream stream_;
    // Kept between exchanges: bytes read past one answer belong to the next on the same
    // connection.
    beast::flat_buffer buf_;
    bool connected_ = false;
};

class FlrigServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig_ = std::make_shared<rigctl::test::FakeRig>(
            StateMap{{"vfo", 0}, {"freqA", 7074000}, {"freqB", 14074000}, {"modeA", "USB"}});
        // Port 0 lets the system choose a free port, so the real number is known only from port()
        // after the start.
        server_ = FlrigServer::start(loop_.context(), 0, rigctl::sharedAccess(rig_), {});
        ASSERT_TRUE(server_->listening());
        port_ = server_->port();
    }
    void TearDown() override {
        // New clients are stopped first, then the open connections are ended; only then can the
        // wait for idle finish.
        server_->stop();
        server_->endConnections();
        EXPECT_TRUE(server_->waitIdle(10s));
    }

    NetLoop loop_;  // first, so the server goes before it
    std::shared_ptr<rigctl::test::FakeRig> rig_;
    std::shared_ptr<FlrigServer> server_;
    int port_ = 0;
};

TEST_F(FlrigServerTest, CallsOnOneKeptConnection) {
    HttpClient c(port_);
    ASSERT_TRUE(c.connected());
    auto res = c.send(http::verb::post, flrig::formatCall("rig.get_vfoA", {}));
    ASSERT_EQ(res.result(), http::status::ok);
    EXPECT_EQ(res[http::field::content_type], "text/xml");
    EXPECT_EQ(flrig::parseResponse(res.body())->value, "7074000");

    // The frequency goes in as the double 14074000.0, equals 14074000 in the rig's state, and
    // reads back below as the text "14074000", with no decimal part.
    auto set = c.call("rig.set_vfoA", {14074000.0});
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->fault);
    EXPECT_EQ(rig_->snapshot()["freqA"], 14074000);

    // an unknown method is an answer, and the connection goes on
    auto unknown = c.call("rig.get_nothing");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->fault);
    EXPECT_EQ(unknown->value["faultCode"], flrig::kUnknownMethod);
    auto again = c.call("rig.get_vfoA");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value, "14074000");
}

// Each refused request gets its status; the server keeps serving the next client.
TEST_F(FlrigServerTest, RefusedRequests) {
    const std::string good = flrig::formatCall("rig.get_AB", {});
    struct Row {
        const char* what;
        http::verb verb;
        std::string body;
        Headers headers;
        unsigned status;
    };
    // The refused POST rows with a valid call differ from the accepted last row only in their
    // headers, so the status can come only from those.
    const Row rows[] = {
        {"get", http::verb::get, "", {{"Host", "127.0.0.1"}}, 405},
        {"foreign host", http::verb::post, good, {{"Host", "example.com:12345"}}, 403},
        {"no host", http::verb::post, good, {}, 403},
        {"two hosts",
         http::verb::post,
         good,
         {{"Host", "127.0.0.1"}, {"Host", "evil.example"}},
         403},
        {"foreign origin",
         http::verb::post,
         good,
         {{"Host", "127.0.0.1:12345"}, {"Origin", "http://example.com"}},
         403},
        {"malformed xml",
         http::verb::post,
         "<methodCall><methodName>x",
         {{"Host", "localhost"}},
         400},
        {"same origin",
         http::verb::post,
         good,
         {{"Host", "127.0.0.1:12345"}, {"Origin", "http://127.0.0.1:12345"}},
         200},
    };
    for (const auto& r : rows) {
        HttpClient c(port_);
        EXPECT_EQ(c.send(r.verb, r.body, r.headers).result_int(), r.status) << r.what;
        // A fresh connection, so the check does not depend on whether the refusal closed the first
        // one.
        HttpClient next(port_);
        auto ab = next.call("rig.get_AB");
        ASSERT_TRUE(ab) << r.what;
        EXPECT_EQ(ab->value, "A");
    }
    // a body over the limit is refused from its length alone, before it is read
    rigctl::test::TcpClient big(port_);
    // One byte over the limit is the smallest length refused. No body follows, so a server waiting
    // for it would never answer.
    big.send("POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
             std::to_string(FlrigServer::kMaxBody + 1) + "\r\n\r\n");
    // Twelve characters cover "HTTP/1.1 " and the three-digit status.
    EXPECT_EQ(big.read(12), "HTTP/1.1 413");
    EXPECT_TRUE(big.closedByPeer());
    // not HTTP at all: told so, and closed
    rigctl::test::TcpClient raw(port_);
    raw.send("\x01\x02 nonsense\r\n\r\n");
    EXPECT_EQ(raw.read(12), "HTTP/1.1 400");
    EXPECT_TRUE(raw.closedByPeer());
}

TEST(LoopbackHost, OnlyThisMachine) {
    for (const char* ok : {"127.0.0.1", "127.0.0.1:12345", "localhost:1", "LOCALHOST", "[::1]:80"})
        EXPECT_TRUE(flrig::loopbackHost(ok)) << ok;
    for (const char* no : {"", "example.com", "127.0.0.1.example.com", "127.0.0.2:12345",
                           "localhost:", "localhost:x", "[::1", "[::2]:80", "127.0.0.1:1234567"})
        EXPECT_FALSE(flrig::loopbackHost(no)) << no;
}

}  // namespace
}  // namespace tav

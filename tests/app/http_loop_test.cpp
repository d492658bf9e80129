// The page server on the network loop it shares with the station servers: its connection
// limit, and its stop while pages talk, after which the loop goes on serving rigctl.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/http_server.h"
#include "app/page_hub.h"
#include "rigctl/fake_rig.h"
#include "rigctl/server.h"
#include "rigctl/tcp_client.h"
#include "support/eventually.h"
#include "util/net_loop.h"
#include "ws_test_client.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using rigctl::test::FakeRig;
using rigctl::test::TcpClient;
using test::eventually;
using test::WsTestClient;

class HttpLoop : public ::testing::Test {
protected:
    void SetUp() override {
        PageHooks hooks;
        hooks.keyAccepted = [this](std::string_view target) {
            note();
            return target == "/ws?k=key";
        };
        hooks.hello = [this](const std::shared_ptr<Client>& c) {
            note();
            hub_.sendTo(c, {{"t", "hello"}});
        };
        hooks.message = [this](const std::shared_ptr<Client>&, const std::string&) {
            note();
            ++messages_;
            std::this_thread::sleep_for(1ms);  // a handler slow enough for messages to queue
        };
        hooks.left = [this](const std::shared_ptr<Client>&) { note(); };
        server_ = std::make_unique<HttpServer>(loop_, hub_, std::move(hooks));
        std::string error;
        ASSERT_TRUE(server_->listen(error)) << error;
        port_ = server_->port();
    }

    // A hook that runs once stop() has returned is a fault.
    void note() {
        if (stopReturned_) ++late_;
    }
    // A request begun and not finished: a connection waiting at the HTTP stage.
    std::unique_ptr<TcpClient> halfRequest() {
        auto c = std::make_unique<TcpClient>(port_);
        EXPECT_TRUE(c->connected());
        c->send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n");
        return c;
    }

    NetLoop loop_;  // first: it outlives what runs on it
    PageHub hub_;
    std::unique_ptr<HttpServer> server_;
    uint16_t port_ = 0;
    std::atomic<bool> stopReturned_{false};
    std::atomic<int> late_{0};
    std::atomic<int> messages_{0};
};

TEST_F(HttpLoop, StopMidTrafficCallsNothingLaterAndTheLoopServesRigctlOn) {
    auto rig = std::make_shared<FakeRig>(StateMap{{"vfo", 0}, {"freqA", 7074000}});
    auto rigctl = RigCtl::start(loop_.context(), 0, rigctl::sharedAccess(rig), {});
    ASSERT_TRUE(rigctl->listening());
    TcpClient station(rigctl->port());
    ASSERT_TRUE(station.connected());

    std::vector<std::unique_ptr<WsTestClient>> pages;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(std::make_unique<WsTestClient>(port_, "key"));
        ASSERT_TRUE(pages.back()->ok());
        ASSERT_TRUE(pages.back()->waitType("hello", 3s).has_value());
    }
    std::vector<std::unique_ptr<TcpClient>> waiting;
    for (int i = 0; i < 3; ++i) waiting.push_back(halfRequest());

    // Messages both ways until the end: the pages' to the pool, the hub's to the pages.
    std::atomic<bool> done{false};
    std::vector<std::thread> traffic;
    for (auto& p : pages)
        traffic.emplace_back([&done, page = p.get()] {
            while (!done && page->open()) page->send(R"({"t":"x"})");
        });
    traffic.emplace_back([&] {
        while (!done) {
            hub_.broadcast({{"t", "tick"}});
            std::this_thread::sleep_for(100us);
        }
    });
    ASSERT_TRUE(eventually([&] { return messages_ >= 40; }));

    server_->stop();
    stopReturned_ = true;
    EXPECT_EQ(hub_.clientCount(), 0u);  // every page left the hub
    server_.reset();                    // its handlers may still wait on the loop

    for (auto& p : pages) EXPECT_TRUE(eventually([&] { return !p->open(); }));
    for (auto& c : waiting) EXPECT_TRUE(c->closedByPeer());
    TcpClient late(port_);
    EXPECT_TRUE(!late.connected() || late.closedByPeer());

    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(station.send("f\n"));
        EXPECT_EQ(station.readLines(1), "7074000\n");
    }
    done = true;
    for (auto& t : traffic) t.join();
    EXPECT_EQ(late_, 0);
    rigctl->stop();
    rigctl->endConnections();
    EXPECT_TRUE(rigctl->waitIdle(5s));
}

TEST_F(HttpLoop, FullServerDropsItsOldestIdleConnectionForANewOne) {
    std::vector<std::unique_ptr<TcpClient>> held;
    for (size_t i = 0; i < HttpServer::kMaxConnections; ++i) held.push_back(halfRequest());
    // Each one is read before the next arrives: the loop takes them in order.
    TcpClient probe(port_);
    ASSERT_TRUE(probe.connected());
    probe.send("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
               "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(probe.readLines(1).find("404"), std::string::npos);
    EXPECT_TRUE(held.front()->closedByPeer());
    // The others are still served: their requests, finished now, are answered.
    for (auto* c : {held[1].get(), held.back().get()}) {
        c->send("\r\n");
        EXPECT_EQ(c->readLines(1), "HTTP/1.1 200 OK\r\n");
    }
}

}  // namespace
}  // namespace tav

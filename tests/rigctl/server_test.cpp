/*
 * Drives RigCtl over real loopback sockets: the fixture starts it on a NetLoop in front of a
 * FakeRig, and the tests send raw lines with TcpClient and compare the bytes that come back.
 * Effects that no reply shows are read elsewhere, settings from the rig and log lines and counts
 * from hooks that fill the fixture's members. Accepting and closing go on while the test runs, so
 * counts are mostly polled with eventually, and a client is waited for before a test stops the
 * server it is on. Servers still listed in servers_ at the end are stopped and waited for in
 * TearDown.
 */
#include "rigctl/server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "fake_rig.h"
#include "rigctl/commands.h"
#include "tcp_client.h"
#include "util/net_loop.h"
#include "support/eventually.h"

namespace tav {
namespace {

using rigctl::capabilities;
using namespace std::chrono_literals;
using rigctl::test::FakeRig;
using rigctl::test::TcpClient;
using test::eventually;

// GoogleTest builds a new fixture object for each test, so the rig, port, log and counters start
// fresh and exact totals can be compared.
class Server : public ::testing::Test {
protected:
    void SetUp() override {
        rig_ = std::make_shared<FakeRig>(StateMap{{"vfo", 0},
                                                  {"freqA", 7074000},
                                                  {"freqB", 14074000},
                                                  {"modeA", "USB"},
                                                  {"modeB", "CW-U"}});
        // Port 0 lets the system pick a free port, so the number clients must use is known only
        // from port() afterwards.
        server_ = start(0);
        ASSERT_TRUE(server_->listening());
        port_ = server_->port();
    }
    void TearDown() override {
        // Clients that are locals of a test body are already destroyed here, so their connections
        // are ending and waitIdle can finish. One held longer would use up the 10 seconds and fail
        // the test.
        for (auto& s : servers_) {
            s->stop();
            EXPECT_TRUE(s->waitIdle(10s));
        }
    }

    // Lists the server for TearDown even if it could not listen, so callers check listening()
    // themselves. All servers of a test share one rig, one log and one pair of counters. The hooks
    // capture this, so the fixture must outlive their last call.
    std::shared_ptr<RigCtl> start(int p) {
        RigCtlHooks hooks;
        hooks.logf = [this](const std::string& l) {
            std::lock_guard lk(mu_);
            logs_.push_back(l);
        };
        hooks.statusChanged = [this] { ++broadcasts_; };
        hooks.clientLeft = [this] { ++left_; };
        auto s = RigCtl::start(loop_.context(), p, rigctl::sharedAccess(rig_), hooks);
        servers_.push_back(s);
        return s;
    }
    // Returns a copy made under the lock, so a test can walk the lines while hooks append more.
    std::vector<std::string> logLines() {
        std::lock_guard lk(mu_);
        return logs_;
    }

    NetLoop loop_;  // first, so the servers go before it
    std::shared_ptr<FakeRig> rig_;
    std::shared_ptr<RigCtl> server_;
    // Holds a second reference to what server_ points at; a test that wants to give up the owner's
    // hold must clear both.
    std::vector<std::shared_ptr<RigCtl>> servers_;
    int port_ = 0;
    std::mutex mu_;
    std::vector<std::string> logs_;
    // Atomic because the hooks raise these while the test thread reads them.
    std::atomic<int> broadcasts_{0};
    std::atomic<int> left_{0};
};

TEST_F(Server, TableEdgeCasesRaw) {
    TcpClient c(port_);
    ASSERT_TRUE(c.connected());
    struct Row {
        const char* send;
        std::string reply;
    };
    // The rows share one connection and one rig, so their order matters: "f" reads 14074000 only
    // because "V VFOB" ran before it, and "V Main" goes back to the first VFO. The width asked for
    // with "M PKTUSB 3000" is not what "m" reads back, which is 500. Names are case-sensitive, so
    // GET_FREQ gets RPRT -11.
    const Row rows[] = {
        {"\\dump_state\n", std::string(capabilities())},
        {"f\n", "7074000\n"},
        {"\n   \n\\\n\t\r\n", ""},  // no reply to any of these
        {"get_freq extra fields\r\n", "7074000\n"},
        {"GET_FREQ\n", "RPRT -11\n"},
        {"+\\get_freq\n", "RPRT -11\n"},
        {"F 7074000.9\n", "RPRT 0\n"},
        {"M PKTUSB 3000\n", "RPRT 0\n"},
        {"m\n", "PKTUSB\n500\n"},
        {"V VFOB\n", "RPRT 0\n"},
        {"v\n", "VFOB\n"},
        {"f\n", "14074000\n"},
        {"V Main\n", "RPRT 0\n"},
        {"V\n", "RPRT 0\n"},
        {"T\n", "RPRT -1\n"},
        {"T 1\n", "RPRT 0\n"},
        {"t\n", "1\n"},
        {"S 1 VFOB\n", "RPRT 0\n"},
        {"s\n", "1\nVFOB\n"},  // the split just set reads back before the radio confirms it
        {"  \\chk_vfo  \n", "CHKVFO 0\n"},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(c.send(r.send));
        // the sentinel proves nothing more than the expected reply came before it
        ASSERT_TRUE(c.send("get_trn\n"));
        // For the row of blank lines this is just "OFF\n", so a stray reply to any of them would
        // take the place of those four bytes and fail the comparison.
        std::string want = r.reply + "OFF\n";
        EXPECT_EQ(c.read(want.size()), want) << r.send;
    }
    StateMap st = rig_->snapshot();
    // The fraction in "F 7074000.9" is cut off; rounding would have given 7074001.
    EXPECT_EQ(st["freqA"], 7074000);
    EXPECT_EQ(st["modeSet"], "DATA-U");
    EXPECT_EQ(st["vfo"], 0);
    EXPECT_EQ(st["tx"], 1);
    EXPECT_EQ(st["split"], 1);
    // Split now holds the boolean true instead of the number 1 checked above, and the reply must
    // be the same for both.
    rig_->put("split", true);
    c.send("s\n");
    EXPECT_EQ(c.read(7), "1\nVFOB\n");
}

TEST_F(Server, PipelinedLinesAnsweredInOrder) {
    TcpClient c(port_);
    std::string batch, want;
    // One write carries 400 commands and the answers come to 200 times 8 + 5 bytes, 2600 in all. A
    // reply lost, swapped or mixed into another shows up in the single comparison.
    for (int i = 0; i < 200; ++i) {
        batch += "f\nv\n";
        want += "7074000\nVFOA\n";
    }
    ASSERT_TRUE(c.send(batch));
    EXPECT_EQ(c.read(want.size()), want);
}

TEST_F(Server, CountsClientsAndBroadcastsEachChange) {
    TcpClient a(port_), b(port_);
    ASSERT_TRUE(a.connected() && b.connected());
    ASSERT_TRUE(eventually([&] { return server_->clients() == 2; }));
    // A lower bound, since only a missing broadcast is an error here: two arrivals give at least
    // 2, and the two departures below bring it to at least 4.
    EXPECT_GE(broadcasts_.load(), 2);
    a.send("q\n");
    EXPECT_TRUE(a.closedByPeer());
    ASSERT_TRUE(eventually([&] { return server_->clients() == 1; }));
    EXPECT_TRUE(eventually([&] { return left_.load() == 1; }));
    b.send("f\n");
    EXPECT_EQ(b.read(8), "7074000\n");
    // The first client left with the q command, this one just drops its socket; both must lower
    // the count and fire clientLeft once.
    b.close();
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0 && left_.load() == 2; }));
    EXPECT_TRUE(eventually([&] { return broadcasts_.load() >= 4; }));
}

// Each client costs a descriptor, so they are capped; past the cap the client idle longest
// makes room (a station program polls, a connection left open and silent does not), said once
// in the log.
TEST_F(Server, ClientsOverTheCapDisplaceTheIdlest) {
    std::vector<std::unique_ptr<TcpClient>> held;
    for (int i = 0; i < RigCtl::kMaxClients; ++i) {
        held.push_back(std::make_unique<TcpClient>(port_));
        ASSERT_TRUE(held.back()->connected());
    }
    ASSERT_TRUE(eventually([&] { return server_->clients() == RigCtl::kMaxClients; }));
    // All but the first were heard from since.
    for (size_t i = 1; i < held.size(); ++i) {
        // Reading the reply makes sure the server has handled the line, which leaves held[0],
        // silent since it connected, as the idlest.
        held[i]->send("f\n");
        ASSERT_EQ(held[i]->read(8), "7074000\n");
    }
    // The first extra client takes the place of held[0]. The second may come before the first
    // one's departure is noticed and then cost held[1] its place, so the check at the end starts
    // at index 2.
    for (int i = 0; i < 2; ++i) {
        TcpClient extra(port_);
        extra.send("f\n");
        EXPECT_EQ(extra.read(8), "7074000\n");
        if (i == 0) EXPECT_TRUE(held.front()->closedByPeer());
    }
    EXPECT_TRUE(eventually([&] { return server_->clients() <= RigCtl::kMaxClients; }));
    auto displaced = [&] {
        auto lines = logLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("le plus inactif est fermé") != std::string::npos;
        });
    };
    // Exactly one line, although two clients came in past a full house.
    EXPECT_EQ(displaced(), 1);
    // The polling clients kept their place.
    for (size_t i = 2; i < held.size(); ++i) {
        held[i]->send("f\n");
        EXPECT_EQ(held[i]->read(8), "7074000\n") << i;
    }
}

#if defined(__linux__)
// Linux lists one directory entry per thread of the process here.
size_t threadCount() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator{}));
}

// Connections are asynchronous on the owner's loop: twenty clients add no thread.
// A page in the operator's browser can post to the port (fetch with no-cors, sendBeacon, a
// form): the request is refused at its first line, before any line of its body runs.
TEST_F(Server, BrowserRequestsEndTheConnectionAndRunNothing) {
    // Run as commands, these lines would tune the radio and key it, so an empty list of settings
    // shows that neither was carried out.
    const std::string body = "F 7123000\nT 1\n";
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"fetch no-cors",
         "POST / HTTP/1.1\r\nHost: 127.0.0.1:4532\r\nContent-Type: text/plain;charset=UTF-8\r\n"
         "Origin: http://localhost:8000\r\nContent-Length: 16\r\n\r\n" +
             body},
        {"beacon",
         "POST /x HTTP/1.1\r\nHost: rig.example:4532\r\nContent-Length: 16\r\n\r\n" + body},
        {"form, body first in the read", "POST / HTTP/1.1\r\n\r\ncmd=T 1\r\n" + body},
        {"headers only then body", "Host: 127.0.0.1\n" + body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TcpClient client(port_);
        client.send(c.request);
        EXPECT_TRUE(client.closedByPeer());
    }
    EXPECT_TRUE(rig_->sets().empty());
    // One refusal is logged for each of the four cases, so a connection closed for another reason
    // would leave the count short.
    const auto lines = logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("requête de navigateur refusée") != std::string::npos;
                            }),
              4);
    // A station program is still served.
    TcpClient program(port_);
    // The same F line as in the refused body works on a plain connection: it is the request that
    // is refused, not the command. The reply is 7 + 8 = 15 bytes.
    program.send("F 7123000\nf\n");
    EXPECT_EQ(program.read(15), "RPRT 0\n7123000\n");
}

// What a client keyed ends when it goes, however it goes.
TEST_F(Server, EveryConnectionReleasesItsKeyingWhenItEnds) {
    {
        TcpClient quits(port_);
        quits.send("T 1\nq\n");
        EXPECT_TRUE(quits.closedByPeer());
    }
    {
        TcpClient closes(port_);
        closes.send("T 1\n");
        // The reply is read before the destructor closes the socket, so the keying has surely
        // taken place and there is something to release.
        EXPECT_EQ(closes.read(7), "RPRT 0\n");
    }
    EXPECT_TRUE(eventually([&] { return rig_->released() == 2; }));
}

TEST_F(Server, ClientsCostNoThread) {
    // Taken after SetUp, so whatever threads the loop uses are already counted.
    const size_t before = threadCount();
    std::vector<std::unique_ptr<TcpClient>> held;
    for (int i = 0; i < 20; ++i) {
        held.push_back(std::make_unique<TcpClient>(port_));
        held.back()->send("f\n");
    }
    for (auto& c : held) EXPECT_EQ(c->read(8), "7074000\n");
    // No polling is needed, because each of the twenty has already been answered and is therefore
    // counted.
    EXPECT_EQ(server_->clients(), 20);
    EXPECT_EQ(threadCount(), before);
}
#endif

TEST_F(Server, OverlongLineEndsOnlyThatConnection) {
    TcpClient other(port_), longest(port_), tooLong(port_);
    // a line of exactly the limit is still a line
    longest.send(std::string(65536, 'x') + "\nf\n");
    // The 65536 characters are taken as one unknown command: 9 bytes of error, then 8 for the
    // frequency, 17 in all.
    EXPECT_EQ(longest.read(17), "RPRT -11\n7074000\n");
    tooLong.send("f\n" + std::string(70000, 'x') + "\nf\n");
    // Asking for 100 bytes makes the read go on until the close, which shows that the "f" after
    // the overlong line got no answer.
    EXPECT_EQ(tooLong.read(100), "7074000\n");
    EXPECT_TRUE(tooLong.closedByPeer());
    other.send("f\n");
    EXPECT_EQ(other.read(8), "7074000\n");
    // Those left are other and longest.
    EXPECT_TRUE(eventually([&] { return server_->clients() == 2; }));
}

TEST_F(Server, HalfClosedClientGetsItsLastLineAnswered) {
    TcpClient c(port_);
    c.send("f\nf");  // the last line has no line feed
    c.shutdownSend();
    // Reads to the end of the stream: two replies, the second for the "f" that only the end of
    // input completed.
    EXPECT_EQ(c.read(100), "7074000\n7074000\n");
    EXPECT_TRUE(c.closedByPeer());
    TcpClient silent(port_);
    silent.shutdownSend();
    EXPECT_TRUE(silent.closedByPeer());
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0; }));
}

TEST_F(Server, BinaryGarbageDoesNotHurtOthers) {
    // A fixed seed sends the same bytes on each run, so a failure can be repeated. With 20000
    // random bytes, about 78 in each batch are line feeds, so the server sees many short lines and
    // not one long one.
    std::mt19937 gen(7);
    std::vector<std::unique_ptr<TcpClient>> noisy;
    for (int i = 0; i < 5; ++i) {
        noisy.push_back(std::make_unique<TcpClient>(port_));
        std::string junk(20000, '\0');
        for (auto& ch : junk) ch = static_cast<char>(gen());
        noisy.back()->send(junk);
    }
    // Connects while the five noisy sockets are still open, so it is served alongside them.
    TcpClient good(port_);
    good.send("f\n");
    EXPECT_EQ(good.read(8), "7074000\n");
    for (auto& n : noisy) n->close();
    good.close();
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0; }));
    EXPECT_TRUE(rig_->sets().size() < 50) << "garbage should hardly ever form a setting";
}

TEST_F(Server, ManyClientsComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<int> goodReplies{0}, badReplies{0};
    std::thread steady([&] {
        TcpClient c(port_);
        while (!stop) {
            c.send("f\n");
            (c.read(8) == "7074000\n" ? goodReplies : badReplies)++;
        }
    });
    std::vector<std::thread> waves;
    for (int t = 0; t < 4; ++t) {
        // Each thread mixes three ways of leaving: of its 25 clients, 9 drop without sending, 8
        // send q after their reply and 8 just close after it.
        waves.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                TcpClient c(port_);
                if (i % 3 == 0) continue;  // connect and drop at once
                c.send("f\n");
                if (c.read(8) != "7074000\n") ++badReplies;
                if (i % 3 == 1) c.send("q\n");
            }
        });
    }
    // The waves are joined before stop is set, so the steady client keeps polling through all the
    // coming and going.
    for (auto& w : waves) w.join();
    stop = true;
    steady.join();
    EXPECT_EQ(badReplies.load(), 0);
    EXPECT_GT(goodReplies.load(), 0);
    // A client that connected and dropped at once may still sit in the accept backlog when the
    // count first reads 0: wait for every departure, not only for an empty moment.
    EXPECT_TRUE(eventually([&] { return left_.load() == 101; })) << left_.load();
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0; }));
    EXPECT_TRUE(server_->waitIdle(5s));
    // Checked again once the server is idle: 4 times 25 clients plus the steady one make 101, and
    // a departure counted twice would have pushed it higher by now.
    EXPECT_EQ(left_.load(), 101);
}

TEST_F(Server, StopClosesOnlyTheListener) {
    TcpClient kept(port_);
    // The system completes a connect before the server accepts it. Without this wait, stop could
    // close the listener with the client still in the backlog.
    ASSERT_TRUE(eventually([&] { return server_->clients() == 1; }));
    server_->stop();
    EXPECT_FALSE(server_->listening());
    EXPECT_FALSE(TcpClient(port_).connected());
    kept.send("f\n");
    EXPECT_EQ(kept.read(8), "7074000\n");

    // a restart listens on the same port while the old connection lives on
    auto next = start(port_);
    // The old connection still uses this local port, and that must not keep the new listener from
    // binding to it.
    ASSERT_TRUE(next->listening()) << next->status().lastErr;
    TcpClient fresh(port_);
    ASSERT_TRUE(eventually([&] { return next->clients() == 1; }));
    EXPECT_EQ(server_->clients(), 1) << "the old server keeps counting its own";
    kept.close();
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0; }));
    EXPECT_EQ(next->clients(), 1);
}

TEST_F(Server, ServerOutlivesItsOwnerWhileConnectionsRemain) {
    TcpClient kept(port_);
    ASSERT_TRUE(eventually([&] { return server_->clients() == 1; }));
    std::weak_ptr<RigCtl> weak = server_;
    // Stopped by hand, because clearing servers_ leaves TearDown nothing to stop.
    server_->stop();
    servers_.clear();
    server_.reset();
    // With both of the fixture's references gone, only the open connection can be keeping the
    // object alive; it must go once that connection ends.
    EXPECT_FALSE(weak.expired());
    kept.send("f\n");
    EXPECT_EQ(kept.read(8), "7074000\n");
    kept.close();
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
}

TEST_F(Server, EndConnectionsEndsThemAllAndAnyLater) {
    // One client has exchanged a line and the other has never sent anything; both must be closed.
    TcpClient reading(port_), idle(port_);
    ASSERT_TRUE(eventually([&] { return server_->clients() == 2; }));
    reading.send("f\n");
    ASSERT_EQ(reading.read(8), "7074000\n");
    server_->stop();
    server_->endConnections();
    EXPECT_TRUE(reading.closedByPeer());
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_TRUE(server_->waitIdle(5s));
    EXPECT_EQ(server_->clients(), 0);
    EXPECT_EQ(left_.load(), 2);

    // a server still listening when it is told takes no new client either
    auto other = start(0);
    // Not stopped first, so the port still accepts and the late client is closed after connecting.
    other->endConnections();
    TcpClient late(other->port());
    EXPECT_TRUE(late.closedByPeer());
    EXPECT_TRUE(eventually([&] { return other->clients() == 0; }));
}

TEST_F(Server, BusyPortReportedInStatusAndLog) {
    // The port is held by the fixture's own server, so this start has to fail, yet it still
    // returns an object that can be asked for its status.
    auto busy = start(port_);
    EXPECT_FALSE(busy->listening());
    RigCtlStatus st = busy->status();
    EXPECT_EQ(st.addr, "127.0.0.1:" + std::to_string(port_));
    EXPECT_EQ(st.clients, 0);
    EXPECT_EQ(st.lastErr, "port " + std::to_string(port_) + " occupé");
    EXPECT_EQ(st.lastErrCode, "portBusy");
    auto logs = logLines();
    // One line from the server started in SetUp and one from the failed start, in that order.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], "rigctl Hamlib NET sur 127.0.0.1:" + std::to_string(port_));
    EXPECT_EQ(logs[1], "rigctl : port " + std::to_string(port_) + " occupé");

    EXPECT_EQ(serverStatusRecord(true, busy.get()), Json({{"on", true},
                                                          {"addr", st.addr},
                                                          {"clients", 0},
                                                          {"error", st.lastErr},
                                                          {"errorCode", "portBusy"}}));
    // The error keys appear only when there is an error, and a server switched off is reported by
    // "on" alone.
    EXPECT_EQ(serverStatusRecord(true, server_.get()),
              Json({{"on", true}, {"addr", st.addr}, {"clients", 0}}));
    EXPECT_EQ(serverStatusRecord(false, nullptr), Json({{"on", false}}));

    // Cut to 16 bits, 70000 would become 4464, a valid port, so the range has to be checked on the
    // full number.
    auto outOfRange = start(70000);
    EXPECT_EQ(outOfRange->status().lastErr, "port 70000 invalide (1 à 65535)");
}

TEST_F(Server, ListensOnLoopbackAddressOnly) {
    // every 127/8 address reaches the machine; a listener on all interfaces would take this one
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket s(io);
    boost::system::error_code ec;
    // The overload with an error code turns the expected refusal into a value to test instead of
    // an exception.
    s.connect({boost::asio::ip::make_address_v4("127.0.0.2"), static_cast<unsigned short>(port_)},
              ec);
    EXPECT_TRUE(ec) << "connected through 127.0.0.2";
}

}  // namespace
}  // namespace tav

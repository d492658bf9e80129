// Hamlib's clients against the built program in demonstration mode, its state read the way a
// page reads it (the "hello" of a fresh page connection), and the server's status on the page.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "demo_program.h"
#include "hamlib_clients.h"
#include "tcp_client.h"
#include "ws_test_client.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using rigctl::test::eventually;
using test::WsTestClient;

bool isRigStatus(const Json& m, const Json& d) {
    return m.value("t", "") == "rigctl" && m["d"] == d;
}

class ProgramPeers : public ::testing::Test {
protected:
    void SetUp() override {
        rigPort_ = test::freeTcpPort();
        addr_ = "127.0.0.1:" + std::to_string(rigPort_);
        ASSERT_NO_FATAL_FAILURE(
            demo_.start({{"autoConnect", false}, {"rigctlPort", rigPort_}}, "rigctl",
                        {{"on", true}, {"addr", addr_}, {"clients", 0}}, {"freqA", "modeB"}));
        page_ = &demo_.page();
    }

    // The state as a page sees it on connecting.
    StateMap state() { return demo_.state(); }

    test::DemoProgram demo_{"rigctl"};
    WsTestClient* page_ = nullptr;
    int rigPort_ = 0;
    std::string addr_;
};

TEST_F(ProgramPeers, RigctlToolDrivesTheDemoRadio) {
    auto tool = [&](const std::string& c) { return rigctl::test::rigctlTool(addr_, c); };
    const size_t before = page_->count();
    EXPECT_EQ(tool("F 14074000.5"), "");
    // each run of the tool is one client, counted and then gone
    EXPECT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", true}, {"addr", addr_}, {"clients", 1}});
        },
        5s, before));
    EXPECT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", true}, {"addr", addr_}, {"clients", 0}});
        },
        5s, before));
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_EQ(tool("f"), "14074000\n");

    EXPECT_EQ(tool("M PKTUSB 0"), "");
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_EQ(tool("m"), "PKTUSB\n500\n");

    EXPECT_EQ(tool("V VFOB"), "");
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_EQ(tool("F 7074000"), "");
    EXPECT_EQ(state()["freqB"], 7074000);
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_EQ(tool("V VFOA"), "");
    EXPECT_EQ(tool("v"), "VFOA\n");

    EXPECT_EQ(tool("S 1 VFOB"), "");
    EXPECT_TRUE(eventually([&] { return state()["split"] == true; })) << "the radio's ST answer";
    EXPECT_EQ(tool("s"), "1\nVFOB\n");
    EXPECT_EQ(tool("S 0 VFOA"), "");
    EXPECT_TRUE(eventually([&] { return state()["split"] == false; }));

    EXPECT_EQ(tool("T 1"), "");
    EXPECT_EQ(tool("t"), "1\n");
    EXPECT_EQ(tool("T 0"), "");
    EXPECT_TRUE(eventually([&] { return state()["tx"] == 0; }));
}

TEST_F(ProgramPeers, LibraryClientDrivesTheDemoRadio) {
    rigctl::test::libraryClientSession(addr_, [this] { return state(); });
}

// Hamlib's own clients work out get_vfo_info by switching VFOs; other programs ask rigctld for
// it, and for the VFO list, as these lines do. The answers come from the demo radio's state.
TEST_F(ProgramPeers, VfoInfoAndListFromTheDemoRadio) {
    EXPECT_EQ(rigctl::test::rigctlTool(addr_, "F 14074000 M PKTUSB 0"), "");
    rigctl::test::TcpClient c(rigPort_);
    ASSERT_TRUE(c.connected());
    c.send("\\get_vfo_info VFOA\n");
    EXPECT_EQ(c.readLines(5), "14074000\nPKTUSB\n500\n0\n0\n");
    const long long b = state()["freqB"].get<long long>();
    c.send("+\\get_vfo_info VFOB\n");
    const std::string extended = c.readLines(7);
    EXPECT_TRUE(extended.starts_with("get_vfo_info: VFOB\nFreq: " + std::to_string(b) + "\nMode: "))
        << extended;
    EXPECT_TRUE(extended.ends_with("\nSplit: 0\nSatMode: 0\nRPRT 0\n")) << extended;
    c.send("\\get_vfo_list\n");
    EXPECT_EQ(c.readLines(1), "VFOA VFOB\n");
}

TEST_F(ProgramPeers, ConfigChangesRestartTheServer) {
    rigctl::test::TcpClient kept(rigPort_);
    ASSERT_TRUE(kept.connected());
    ASSERT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", true}, {"addr", addr_}, {"clients", 1}});
        },
        5s));

    // a new port: the old connection is still served, the count starts again at 0
    const int next = test::freeTcpPort();
    const std::string nextAddr = "127.0.0.1:" + std::to_string(next);
    size_t from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"rigctlPort", next}}}});
    EXPECT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", true}, {"addr", nextAddr}, {"clients", 0}});
        },
        5s, from));
    kept.send("f\n");
    EXPECT_EQ(kept.readLines(1), std::to_string(state()["freqA"].get<long long>()) + "\n");
    rigctl::test::TcpClient fresh(next);
    EXPECT_TRUE(fresh.connected());
    EXPECT_FALSE(rigctl::test::TcpClient(rigPort_).connected());

    // switched off: no server, and the page is told
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"rigctlOn", false}}}});
    EXPECT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", false}});
        },
        5s, from));
    EXPECT_FALSE(rigctl::test::TcpClient(next).connected());

    // on again, on a port someone else holds: the page shows why
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor squatter(io, {boost::asio::ip::address_v4::loopback(), 0});
    const int busy = squatter.local_endpoint().port();
    const std::string busyAddr = "127.0.0.1:" + std::to_string(busy);
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"rigctlOn", true}, {"rigctlPort", busy}}}});
    EXPECT_TRUE(page_->waitFor(
        [&](const Json& m) {
            return isRigStatus(m, {{"on", true},
                                   {"addr", busyAddr},
                                   {"clients", 0},
                                   {"error", "port " + std::to_string(busy) + " occupé"},
                                   {"errorCode", "portBusy"}});
        },
        5s, from));
}

}  // namespace
}  // namespace tav

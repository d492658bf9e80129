// flrig's clients against the built program in demonstration mode: Hamlib's flrig backend
// (the rigctl tool, model 4) and Python's xmlrpc.client, the program's state read the way a page
// reads it, and the server's status on the page.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <boost/asio/ip/tcp.hpp>

#include "demo_program.h"
#include "rigctl/hamlib_clients.h"
#include "rigctl/tcp_client.h"
#include "ws_test_client.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rigctl::test::eventually;
using test::WsTestClient;

// A Python program's standard output (its errors too), after it has ended.
std::string python(const fs::path& script) {
    std::string out;
    FILE* p = popen(("python3 " + script.string() + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

class FlrigPeers : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = test::freeTcpPort();
        addr_ = "127.0.0.1:" + std::to_string(port_);
        ASSERT_NO_FATAL_FAILURE(demo_.start(
            {{"autoConnect", false}, {"rigctlOn", false}, {"flrigOn", true}, {"flrigPort", port_}},
            "flrig", {{"on", true}, {"addr", addr_}, {"clients", 0}}, {"freqA", "modeB"}));
        page_ = &demo_.page();
    }

    StateMap state() { return demo_.state(); }

    std::string tool(const std::string& commands) {
        return rigctl::test::hamlibTool("-m 4 -r " + addr_, commands);
    }

    test::DemoProgram demo_{"flrig"};
    WsTestClient* page_ = nullptr;
    int port_ = 0;
    std::string addr_;
};

TEST_F(FlrigPeers, HamlibFlrigBackendDrivesTheDemoRadio) {
    EXPECT_EQ(tool("F 14074000"), "");
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_EQ(tool("f"), "14074000\n");

    EXPECT_EQ(tool("M PKTUSB 0"), "");
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_EQ(tool("m").substr(0, 7), "PKTUSB\n");

    EXPECT_EQ(tool("V VFOB"), "");
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_EQ(tool("v"), "VFOB\n");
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

TEST_F(FlrigPeers, PythonXmlrpcClientDrivesTheDemoRadio) {
    const fs::path script = demo_.home() / "client.py";
    std::ofstream(script) << "import json, xmlrpc.client\n"
                             "s = xmlrpc.client.ServerProxy('http://"
                          << addr_
                          << "/RPC2')\n"
                             "out = {'version': s.main.get_version(), 'xcvr': s.rig.get_xcvr()}\n"
                             "s.rig.set_vfoA(7074000.0)\n"
                             "out['vfoA'] = s.rig.get_vfoA()\n"
                             "s.rig.set_modeA('RTTY-U')\n"
                             "out['modeA'] = s.rig.get_modeA()\n"
                             "out['modes'] = s.rig.get_modes()\n"
                             "s.rig.set_AB('B')\n"
                             "out['AB'] = s.rig.get_AB()\n"
                             "s.rig.set_AB('A')\n"
                             "s.rig.set_power(20)\n"
                             "out['power'] = s.rig.get_power()\n"
                             "out['bw'] = s.rig.get_bw()\n"
                             "try:\n"
                             "    s.rig.no_such_method()\n"
                             "except xmlrpc.client.Fault as f:\n"
                             "    out['fault'] = [f.faultCode, f.faultString]\n"
                             "out['methods'] = len(s.system.listMethods())\n"
                             "print(json.dumps(out))\n";
    const std::string text = python(script);
    const Json out = Json::parse(text, nullptr, false);
    ASSERT_TRUE(out.is_object()) << text;
    EXPECT_EQ(out["version"], "2.0.0");
    EXPECT_EQ(out["xcvr"], "FT-710");
    EXPECT_EQ(out["vfoA"], "7074000");
    EXPECT_EQ(out["modeA"], "RTTY-U");
    EXPECT_EQ(out["modes"].size(), 15u);
    EXPECT_EQ(out["AB"], "B");
    EXPECT_EQ(out["power"], 20);
    EXPECT_EQ(out["bw"].size(), 2u);
    EXPECT_EQ(out["fault"], Json::array({-1, "unknown method name: rig.no_such_method"}));
    EXPECT_GT(out["methods"].get<int>(), 30);
    const StateMap st = state();
    EXPECT_EQ(st.at("freqA"), 7074000);
    EXPECT_EQ(st.at("modeA"), "RTTY-U");
    EXPECT_EQ(st.at("vfo"), 0);
}

// Switched on from the page: the server follows, the page sees its clients, a port in use shows
// why it is not listening.
TEST_F(FlrigPeers, ConfigChangesRestartTheServer) {
    const int next = test::freeTcpPort();
    const std::string nextAddr = "127.0.0.1:" + std::to_string(next);
    size_t from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigPort", next}}}});
    auto status = [&](const Json& d) {
        return [d](const Json& m) { return m.value("t", "") == "flrig" && m["d"] == d; };
    };
    EXPECT_TRUE(
        page_->waitFor(status({{"on", true}, {"addr", nextAddr}, {"clients", 0}}), 5s, from));
    {
        rigctl::test::TcpClient held(next);
        ASSERT_TRUE(held.connected());
        EXPECT_TRUE(
            page_->waitFor(status({{"on", true}, {"addr", nextAddr}, {"clients", 1}}), 5s, from));
    }
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigOn", false}}}});
    EXPECT_TRUE(page_->waitFor(status({{"on", false}}), 5s, from));
    EXPECT_FALSE(rigctl::test::TcpClient(next).connected());

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor squatter(io, {boost::asio::ip::address_v4::loopback(), 0});
    const int busy = squatter.local_endpoint().port();
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"flrigOn", true}, {"flrigPort", busy}}}});
    EXPECT_TRUE(page_->waitFor(status({{"on", true},
                                       {"addr", "127.0.0.1:" + std::to_string(busy)},
                                       {"clients", 0},
                                       {"error", "port " + std::to_string(busy) + " occupé"},
                                       {"errorCode", "portBusy"}}),
                               5s, from));
}

}  // namespace
}  // namespace tav

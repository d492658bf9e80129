// Hamlib's own FT-710 backend on the virtual port of the built program in demonstration,
// while a page and Hamlib's network client on the rigctl server see the same radio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <boost/asio/ip/tcp.hpp>

#include "app_fixture.h"
#include "rigctl/hamlib_clients.h"
#include "running_program.h"
#include "ws_test_client.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rigctl::test::eventually;
using rigctl::test::hamlibTool;
using rigctl::test::rigctlTool;
using test::WsTestClient;

int freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
    return a.local_endpoint().port();
}

class VirtualPortPeers : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = test::freshDir("vcat");
        link_ = (home_ / "Tavrin710" / "cat-port").string();
        addr_ = "127.0.0.1:" + std::to_string(freePort());
        fs::create_directories(home_ / "Tavrin710");
        std::ofstream(home_ / "Tavrin710" / "config.json") << Json{
            {"autoConnect", false},
            {"rigctlPort", std::stoi(addr_.substr(addr_.find(':') + 1))},
            {"vcatOn", true}}.dump(2);
        prog_ = std::make_unique<test::RunningProgram>(TAV_PROGRAM, home_);
        ASSERT_TRUE(prog_->started());
        webPort_ = prog_->waitPort();
        ASSERT_NE(webPort_, 0);
        page_ = std::make_unique<WsTestClient>(webPort_, prog_->pageKey());
        // the default place, in "hello" or broadcast when the page came first
        const Json open{{"on", true}, {"path", link_}, {"open", true}};
        ASSERT_TRUE(page_->waitFor(
            [&](const Json& m) {
                return (m.value("t", "") == "hello" && m["vcat"] == open) ||
                       (m.value("t", "") == "vcat" && m["d"] == open);
            },
            10s));
        page_->send(Json{{"t", "demo"}});
        ASSERT_TRUE(page_->waitType("conn", 10s, 0,
                                    [](const Json& m) { return m["d"].value("demo", false); }));
        ASSERT_TRUE(eventually([&] { return state().count("split") && state().count("sDb"); }));
    }
    void TearDown() override {
        if (page_) page_->send(Json{{"t", "quit"}});
        if (prog_ && prog_->started()) {
            EXPECT_TRUE(prog_->process().waitExit(20s));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << "the link goes with the program";
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    StateMap state() {
        WsTestClient peek(webPort_, prog_->pageKey());
        auto hello = peek.waitType("hello", 5s);
        StateMap st;
        if (hello)
            for (auto& [k, v] : (*hello)["state"].items()) st[k] = v;
        return st;
    }
    // Hamlib's FT-710 backend on the link, as a logger would open it.
    std::string ft710(const std::string& commands) {
        return hamlibTool("-m 1049 -s 38400 -r " + link_, commands);
    }

    fs::path home_;
    std::string link_;
    std::string addr_;
    uint16_t webPort_ = 0;
    std::unique_ptr<test::RunningProgram> prog_;
    std::unique_ptr<WsTestClient> page_;
};

TEST_F(VirtualPortPeers, HamlibFt710DrivesTheDemoRadio) {
    EXPECT_EQ(ft710("F 7074000"), "");
    EXPECT_EQ(state()["freqA"], 7074000);
    EXPECT_EQ(ft710("f"), "7074000\n");
    EXPECT_EQ(rigctlTool(addr_, "f"), "7074000\n");

    EXPECT_EQ(ft710("M PKTUSB 0"), "");
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_EQ(ft710("m").substr(0, 7), "PKTUSB\n");
    EXPECT_EQ(ft710("M USB 0"), "");
    EXPECT_EQ(state()["modeA"], "USB");
    EXPECT_EQ(rigctlTool(addr_, "m").substr(0, 4), "USB\n");

    // a number the backend made of the radio's reading
    const std::string level = ft710("l STRENGTH");
    EXPECT_FALSE(level.empty());
    EXPECT_NO_THROW((void)std::stoi(level)) << level;

    EXPECT_EQ(ft710("S 1 VFOB"), "");
    EXPECT_EQ(state()["split"], true);
    EXPECT_EQ(ft710("s"), "1\nVFOB\n");
    EXPECT_EQ(rigctlTool(addr_, "s"), "1\nVFOB\n");
    EXPECT_EQ(ft710("S 0 VFOA"), "");
    EXPECT_EQ(state()["split"], false);

    // keyed and read back in one session; the session's end unkeys
    EXPECT_EQ(ft710("T 1 t"), "1\n");
    EXPECT_TRUE(eventually([&] { return state()["tx"] == 0; }));
    EXPECT_EQ(ft710("t"), "0\n");
}

// Switched off and on from the page: the link goes and comes back, and a file the user put at
// the path is never replaced.
TEST_F(VirtualPortPeers, PageSwitchesThePortAndTheLinkFollows) {
    size_t from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"vcatOn", false}}}});
    EXPECT_TRUE(page_->waitType("vcat", 5s, from, [&](const Json& m) {
        return m["d"] == Json{{"on", false}, {"path", link_}};
    }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));

    std::ofstream(link_) << "mine";
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"vcatOn", true}}}});
    auto refused = page_->waitType("vcat", 5s, from);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["d"]["on"], true);
    EXPECT_NE((*refused)["d"].value("error", "").find(link_), std::string::npos) << *refused;
    EXPECT_FALSE(fs::is_symlink(link_));
    fs::remove(link_);

    const std::string other = (home_ / "rig").string();
    from = page_->count();
    page_->send(Json{{"t", "config"}, {"data", {{"vcatPort", other}}}});
    EXPECT_TRUE(page_->waitType("vcat", 5s, from, [&](const Json& m) {
        return m["d"] == Json{{"on", true}, {"path", other}, {"open", true}};
    }));
    EXPECT_TRUE(fs::is_symlink(other));
    link_ = other;  // TearDown checks that this one goes with the program
    EXPECT_EQ(ft710("f"), std::to_string(state()["freqA"].get<long long>()) + "\n");
}

}  // namespace
}  // namespace tav

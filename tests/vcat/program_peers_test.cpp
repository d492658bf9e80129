// Hamlib's own FT-710 backend on the virtual port of the built program in demonstration,
// while a page and Hamlib's network client on the rigctl server see the same radio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo_program.h"
#include "rigctl/hamlib_clients.h"
#include "ws_test_client.h"

namespace tav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rigctl::test::eventually;
using rigctl::test::hamlibTool;
using rigctl::test::rigctlTool;
using test::WsTestClient;

class VirtualPortPeers : public ::testing::Test {
protected:
    void SetUp() override {
        const int rigPort = test::freeTcpPort();
        addr_ = "127.0.0.1:" + std::to_string(rigPort);
        // the link at its default place
        ASSERT_NO_FATAL_FAILURE(
            demo_.start({{"autoConnect", false}, {"rigctlPort", rigPort}, {"vcatOn", true}}, "vcat",
                        {{"on", true}, {"path", link_}, {"open", true}}, {"split", "sDb"}));
        page_ = &demo_.page();
    }
    void TearDown() override {
        demo_.quit();
        EXPECT_FALSE(fs::exists(fs::symlink_status(link_))) << "the link goes with the program";
    }

    StateMap state() { return demo_.state(); }
    // Hamlib's FT-710 backend on the link, as a logger would open it.
    std::string ft710(const std::string& commands) {
        return hamlibTool("-m 1049 -s 38400 -r " + link_, commands);
    }

    test::DemoProgram demo_{"vcat"};
    WsTestClient* page_ = nullptr;
    const fs::path home_ = demo_.home();
    std::string link_ = (home_ / "Tavrin710" / "cat-port").string();
    std::string addr_;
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
    EXPECT_FALSE((*refused)["d"].contains("errorCode")) << "the system's words, shown as they are";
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

// Hamlib's own FT-710 backend on the virtual port of the built program in demonstration,
// while a page and Hamlib's network client on the rigctl server see the same radio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

// Each line of the tool's answer as a number.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(std::stod(line));
    return out;
}

// The same radio through Hamlib's FT-710 backend on the virtual port and through the network
// model on the rigctl server: levels and functions agree within one step of the level.
// Hamlib 4.5's FT-710 backend has faults of its own, which the table works around: it sets AF
// and RF with a NUL where the radio's VFO digit goes, divides RFPOWER, SQL, MICGAIN and
// MONITOR_GAIN by 255 where the radio's range is 0..100 (the server keeps Hamlib's unit, a
// fraction of the radio's range), reads the IF shift's on/off digit as the shift, and sends
// "PR1;" for the compressor. Levels those faults touch are set through the server.
TEST_F(VirtualPortPeers, LevelsAndFunctionsAgreeWithHamlibsFt710Backend) {
    enum class Via { Backend, Server, Neither };
    struct Row {
        const char* level;
        const char* value;
        Via via;
        double step;   // the level's granularity
        double scale;  // the backend's reading over the server's
    };
    constexpr double kOver255 = 100.0 / 255;
    const Row rows[] = {
        {"AF", "0.5", Via::Server, 1.0 / 255, 1},
        {"RF", "0.2", Via::Server, 1.0 / 255, 1},
        {"COMP", "0.4", Via::Backend, 0.01, 1},
        {"KEYSPD", "30", Via::Backend, 1, 1},
        {"NR", "0.4", Via::Backend, 1.0 / 15, 1},
        {"NB", "0.7", Via::Backend, 0.1, 1},
        {"VOXGAIN", "0.6", Via::Backend, 0.01, 1},
        {"PREAMP", "20", Via::Backend, 0, 1},
        {"ATT", "12", Via::Backend, 0, 1},
        {"AGC", "2", Via::Backend, 0, 1},
        {"CWPITCH", "700", Via::Backend, 10, 1},
        {"NOTCHF", "1500", Via::Backend, 10, 1},
        {"RFPOWER", "0.35", Via::Server, 0.01, kOver255},
        {"SQL", "0.1", Via::Server, 0.01, kOver255},
        {"MICGAIN", "0.3", Via::Server, 0.01, kOver255},
        {"MONITOR_GAIN", "0.7", Via::Server, 0.01, kOver255},
        {"SWR", "1", Via::Neither, 1.0 / 255, 1},
        {"ALC", "0", Via::Neither, 0.01, 1},
    };
    std::string viaBackend, viaServer, reads;
    for (const Row& r : rows) {
        const std::string set = strf(" L %s %s", r.level, r.value);
        if (r.via == Via::Backend) viaBackend += set;
        if (r.via == Via::Server) viaServer += set;
        reads += strf(" l %s", r.level);
    }
    EXPECT_EQ(ft710(viaBackend), "");
    EXPECT_EQ(rigctlTool(addr_, viaServer), "");
    const auto theirs = numbers(ft710(reads));
    const auto ours = numbers(rigctlTool(addr_, reads));
    ASSERT_EQ(theirs.size(), std::size(rows));
    ASSERT_EQ(ours.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_NEAR(ours[i], std::stod(r.value), r.step + 1e-6) << r.level;
        EXPECT_NEAR(theirs[i], ours[i] * r.scale, r.step + 1e-6) << r.level;
    }

    std::string sets, gets, ones;
    for (const char* f : {"NB", "VOX", "FBKIN", "ANF", "NR", "MON", "MN", "LOCK", "TUNER"}) {
        sets += strf(" U %s 1", f);
        gets += strf(" u %s", f);
        ones += "1\n";
    }
    EXPECT_EQ(ft710(sets), "");
    EXPECT_EQ(rigctlTool(addr_, gets), ones);
    EXPECT_EQ(ft710(gets), ones);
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

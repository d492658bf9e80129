// Hamlib's own clients against the server in front of a real engine and the simulated radio:
// the rigctl command-line tool, and libhamlib opened as a station program opens it.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "hamlib_clients.h"
#include "tcp_client.h"
#include "sim/sim_radio.h"
#include "util/net_loop.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

using rigctl::test::eventually;

class HamlibPeers : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_shared<Engine>(std::make_unique<SimRadio>(), "demo", 38400, true);
        EngineCallbacks cb;
        cb.traffic = [this](const std::string& dir, const std::string& line) {
            std::lock_guard lk(mu_);
            (dir == "tx" ? sent_ : received_).push_back(line);
        };
        engine_->setCallbacks(cb);
        engine_->setMonitor(true);
        engine_->start();
        // the first poll answers fill the state
        ASSERT_TRUE(eventually([&] { return state().count("freqA") && state().count("modeB"); }));
        server_ = RigCtl::start(loop_.context(), 0,
                                [this](const std::string& who) {
                                    return std::make_shared<rigctl::EngineRig>(
                                        [this] { return engine_; }, Keyer{newKeyerId(), who});
                                },
                                {});
        ASSERT_TRUE(server_->listening());
        addr_ = server_->status().addr;
    }
    void TearDown() override {
        server_->stop();
        EXPECT_TRUE(server_->waitIdle(10s));
        EXPECT_EQ(server_->clients(), 0);
        engine_->close();
    }

    StateMap state() { return engine_->snapshot(); }
    bool sentCommand(const std::string& cmd) {
        std::lock_guard lk(mu_);
        for (const auto& s : sent_)
            if (s.find(cmd) != std::string::npos) return true;
        return false;
    }
    // The radio's own answer, not the engine's optimistic copy: a reply line with this text.
    bool radioSaid(const std::string& part) {
        std::lock_guard lk(mu_);
        for (const auto& r : received_)
            if (r.find(part) != std::string::npos) return true;
        return false;
    }

    // An "IF" answer of the radio with this mode character.
    bool radioIfMode(char mode) {
        std::lock_guard lk(mu_);
        for (const auto& r : received_)
            if (r.starts_with("IF") && r.size() > 21 && r[21] == mode) return true;
        return false;
    }

    std::string rigctl(const std::string& commands) {
        return rigctl::test::rigctlTool(addr_, commands);
    }

    NetLoop loop_;  // first, so the server goes before it
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<RigCtl> server_;
    std::string addr_;
    std::mutex mu_;
    std::vector<std::string> sent_, received_;
};

// Every call is a fresh process, so the answers come from the server, not Hamlib's cache.
TEST_F(HamlibPeers, RigctlToolFrequencyModeVfoPttSplit) {
    EXPECT_EQ(rigctl("F 14074000.7"), "");
    EXPECT_EQ(state()["freqA"], 14074000);
    EXPECT_TRUE(eventually([&] { return sentCommand("FA014074000;"); }));
    EXPECT_TRUE(eventually([&] { return radioSaid("IF001014074000"); }));
    EXPECT_EQ(rigctl("f"), "14074000\n");

    EXPECT_EQ(rigctl("M PKTUSB 3000"), "");
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_TRUE(eventually([&] { return sentCommand("MD0C;"); }));
    EXPECT_TRUE(eventually([&] { return radioIfMode('C'); }));
    EXPECT_EQ(rigctl("m"), "PKTUSB\n500\n");
    EXPECT_EQ(rigctl("M CW 0"), "");
    EXPECT_EQ(rigctl("m"), "CW\n500\n");
    EXPECT_EQ(rigctl("M USB -1"), "");
    EXPECT_EQ(rigctl("m"), "USB\n2400\n");

    EXPECT_EQ(rigctl("V VFOB"), "");
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_TRUE(eventually([&] { return radioSaid("VS1"); }));
    EXPECT_EQ(rigctl("v"), "VFOB\n");
    EXPECT_EQ(rigctl("F 7074000"), "");
    EXPECT_EQ(state()["freqB"], 7074000);
    EXPECT_TRUE(eventually([&] { return sentCommand("FB007074000;"); }));
    EXPECT_EQ(rigctl("f"), "7074000\n");
    EXPECT_EQ(rigctl("V VFOA"), "");
    EXPECT_EQ(rigctl("f"), "14074000\n");

    EXPECT_EQ(rigctl("S 1 VFOB"), "");
    EXPECT_TRUE(eventually([&] { return radioSaid("ST1"); }));
    EXPECT_TRUE(eventually([&] { return state()["split"] == true; }));
    EXPECT_EQ(rigctl("s"), "1\nVFOB\n");
    EXPECT_EQ(rigctl("S 0 VFOA"), "");
    EXPECT_TRUE(eventually([&] { return state()["split"] == false; }));

    // A keying lasts as long as its client: the one-shot tool keys only while it is connected,
    // so a client that stays keys here.
    rigctl::test::TcpClient keyer(std::stoi(addr_.substr(addr_.rfind(':') + 1)));
    keyer.send("T 1\n");
    EXPECT_EQ(keyer.read(7), "RPRT 0\n");
    // the flag follows the radio: an answer to a poll sent before "TX1;" may still say receive
    EXPECT_TRUE(eventually([&] { return engine_->txOn() && radioSaid("TX1"); }));
    EXPECT_EQ(rigctl("t"), "1\n");
    EXPECT_EQ(rigctl("T 0"), "");
    EXPECT_TRUE(eventually([&] { return !engine_->txOn() && radioSaid("TX0"); }));
    EXPECT_EQ(rigctl("t"), "0\n");
}

// Loggers read power and the S meter, and set levels and functions, only once "dump_state" has
// told Hamlib they exist: the names Hamlib makes of the masks are the server's own, and what
// the tool sets reaches the radio and reads back through it.
TEST_F(HamlibPeers, RigctlToolLevelsAndFunctions) {
    rigctl::test::TcpClient c(std::stoi(addr_.substr(addr_.rfind(':') + 1)));
    ASSERT_TRUE(c.connected());
    for (const char* list : {"l", "L", "u", "U"}) {
        c.send(std::string(list) + " ?\n");
        const std::string ours = c.readLines(1);
        std::string hamlib = rigctl(std::string(list) + " \\?");
        if (!hamlib.ends_with("\n")) hamlib += "\n";  // Hamlib 4.5 lists gets without one
        EXPECT_EQ(hamlib, ours) << list;
    }

    struct Row {
        const char* level;
        const char* value;  // as the tool takes it
        const char* radio;  // the radio's own answer once it has the setting
        const char* reads;  // what the tool then reads
    };
    const Row rows[] = {
        {"RFPOWER", "0.35", "PC035", "0.350000"},
        {"AF", "0.5", "AG0128", "0.501961"},
        {"RF", "0.2", "RG0051", "0.200000"},
        {"SQL", "0.1", "SQ0010", "0.100000"},
        {"MICGAIN", "0.3", "MG030", "0.300000"},
        {"COMP", "0.4", "PL040", "0.400000"},
        {"KEYSPD", "30", "KS030", "30"},
        {"NR", "0.4", "RL006", "0.400000"},
        {"NB", "0.7", "NL0007", "0.700000"},
        {"VOXGAIN", "0.6", "VG060", "0.600000"},
        {"MONITOR_GAIN", "0.7", "ML1070", "0.700000"},
        {"PREAMP", "20", "PA02", "20"},
        {"ATT", "18", "RA03", "18"},
        {"AGC", "2", "GT01", "2"},
        {"CWPITCH", "700", "KP40", "700"},
        {"NOTCHF", "1500", "BP01150", "1500"},
        {"IF", "200", "IS01+0200", "200"},
    };
    std::string sets, reads, expected;
    for (const Row& r : rows) {
        sets += strf(" L %s %s", r.level, r.value);
        reads += strf(" l %s", r.level);
        expected += std::string(r.reads) + "\n";
    }
    EXPECT_EQ(rigctl(sets), "");
    for (const Row& r : rows)
        EXPECT_TRUE(eventually([&] { return radioSaid(r.radio); }, 30s)) << r.level;
    EXPECT_EQ(rigctl(reads), expected);

    const char* funcs[][2] = {{"NB", "NB01"},      {"COMP", "PR01"},  {"VOX", "VX1"},
                              {"FBKIN", "BI1"},    {"ANF", "BC01"},   {"NR", "NR01"},
                              {"APF", "CO020001"}, {"MON", "ML0001"}, {"MN", "BP00001"},
                              {"LOCK", "LK1"},     {"TUNER", "AC001"}};
    sets.clear();
    reads.clear();
    for (const auto& f : funcs) {
        sets += strf(" U %s 1", f[0]);
        reads += strf(" u %s", f[0]);
    }
    EXPECT_EQ(rigctl(sets), "");
    for (const auto& f : funcs)
        EXPECT_TRUE(eventually([&] { return radioSaid(f[1]); }, 30s)) << f[0];
    std::string ones;
    for (size_t i = 0; i < std::size(funcs); ++i) ones += "1\n";
    EXPECT_EQ(rigctl(reads), ones);

    // transmit meters in receive read what the radio's meters read there
    EXPECT_EQ(rigctl("l RFPOWER_METER l RFPOWER_METER_WATTS l SWR l ALC"),
              "0.000000\n0.000000\n1.000000\n0.000000\n");
}

// As WSJT-X and other station programs open the network model.
TEST_F(HamlibPeers, LibraryClientOpensModel2) {
    rigctl::test::libraryClientSession(addr_, [this] { return state(); });
    EXPECT_TRUE(eventually([&] { return server_->clients() == 0; }));
}

}  // namespace
}  // namespace tav

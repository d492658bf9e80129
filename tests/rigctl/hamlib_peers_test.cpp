// Hamlib's own clients against the server in front of a real engine and the simulated radio:
// the rigctl command-line tool, and libhamlib opened as a station program opens it.
#include <gtest/gtest.h>
#include <hamlib/rig.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "sim/sim_radio.h"
#include "util/strf.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = 8s) {
    auto end = std::chrono::steady_clock::now() + within;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class HamlibPeers : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_shared<Engine>(std::make_unique<SimRadio>(), "demo", 38400, true);
        EngineCallbacks cb;
        cb.traffic = [this](const std::string& dir, const std::string& line) {
            std::lock_guard lk(mu);
            (dir == "tx" ? sent : received).push_back(line);
        };
        engine->setCallbacks(cb);
        engine->SetMonitor(true);
        engine->Start();
        // the first poll answers fill the state
        ASSERT_TRUE(eventually([&] { return state().count("freqA") && state().count("modeB"); }));
        auto access = std::make_shared<rigctl::EngineRig>([this] { return engine; });
        server = RigCtl::Start(0, access, {});
        ASSERT_TRUE(server->Listening());
        addr = server->Status().addr;
    }
    void TearDown() override {
        server->Stop();
        EXPECT_TRUE(server->WaitIdle(10s));
        EXPECT_EQ(server->Clients(), 0);
        engine->Close();
    }

    StateMap state() { return engine->Snapshot(); }
    bool sentCommand(const std::string& cmd) {
        std::lock_guard lk(mu);
        for (const auto& s : sent)
            if (s.find(cmd) != std::string::npos) return true;
        return false;
    }
    // The radio's own answer, not the engine's optimistic copy: a reply line with this text.
    bool radioSaid(const std::string& part) {
        std::lock_guard lk(mu);
        for (const auto& r : received)
            if (r.find(part) != std::string::npos) return true;
        return false;
    }

    // An "IF" answer of the radio with this mode character.
    bool radioIfMode(char mode) {
        std::lock_guard lk(mu);
        for (const auto& r : received)
            if (r.starts_with("IF") && r.size() > 21 && r[21] == mode) return true;
        return false;
    }

    // Runs Hamlib's rigctl with these commands; its standard output.
    std::string rigctl(const std::string& commands) {
        std::string cmd = strf("rigctl -m 2 -r %s %s 2>&1", addr.c_str(), commands.c_str());
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[512];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            EXPECT_EQ(pclose(p), 0) << out;
        } else {
            ADD_FAILURE() << "cannot run rigctl";
        }
        return out;
    }

    std::shared_ptr<Engine> engine;
    std::shared_ptr<RigCtl> server;
    std::string addr;
    std::mutex mu;
    std::vector<std::string> sent, received;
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

    EXPECT_EQ(rigctl("T 1"), "");
    EXPECT_TRUE(engine->TxOn());
    EXPECT_TRUE(eventually([&] { return radioSaid("TX1"); }));
    EXPECT_EQ(rigctl("t"), "1\n");
    EXPECT_EQ(rigctl("T 0"), "");
    EXPECT_TRUE(eventually([&] { return !engine->TxOn() && radioSaid("TX0"); }));
    EXPECT_EQ(rigctl("t"), "0\n");
}

// As WSJT-X and other station programs open the network model.
TEST_F(HamlibPeers, LibraryClientOpensModel2) {
    rig_set_debug(RIG_DEBUG_WARN);
    RIG* rig = rig_init(RIG_MODEL_NETRIGCTL);
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), addr.c_str()), RIG_OK);
    ASSERT_EQ(rig_open(rig), RIG_OK);
    rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);  // every get goes to the server

    EXPECT_EQ(rig_set_freq(rig, RIG_VFO_CURR, 14074000.0), RIG_OK);
    freq_t f = 0;
    EXPECT_EQ(rig_get_freq(rig, RIG_VFO_CURR, &f), RIG_OK);
    EXPECT_EQ(f, 14074000.0);
    EXPECT_EQ(state()["freqA"], 14074000);

    EXPECT_EQ(rig_set_mode(rig, RIG_VFO_CURR, RIG_MODE_PKTUSB, 3000), RIG_OK);
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    EXPECT_EQ(rig_get_mode(rig, RIG_VFO_CURR, &mode, &width), RIG_OK);
    EXPECT_EQ(mode, RIG_MODE_PKTUSB);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(state()["modeA"], "DATA-U");
    EXPECT_EQ(rig_set_mode(rig, RIG_VFO_CURR, RIG_MODE_USB, RIG_PASSBAND_NOCHANGE), RIG_OK);
    EXPECT_EQ(state()["modeA"], "USB");

    EXPECT_EQ(rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_ON), RIG_OK);
    ptt_t ptt = RIG_PTT_OFF;
    EXPECT_EQ(rig_get_ptt(rig, RIG_VFO_CURR, &ptt), RIG_OK);
    EXPECT_EQ(ptt, RIG_PTT_ON);
    EXPECT_TRUE(engine->TxOn());
    EXPECT_EQ(rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF), RIG_OK);
    EXPECT_FALSE(engine->TxOn());

    EXPECT_EQ(rig_set_split_vfo(rig, RIG_VFO_CURR, RIG_SPLIT_ON, RIG_VFO_B), RIG_OK);
    EXPECT_TRUE(eventually([&] { return state()["split"] == true; })) << "the radio's ST answer";
    split_t split = RIG_SPLIT_OFF;
    vfo_t txVfo = RIG_VFO_NONE;
    EXPECT_EQ(rig_get_split_vfo(rig, RIG_VFO_CURR, &split, &txVfo), RIG_OK);
    EXPECT_EQ(split, RIG_SPLIT_ON);
    EXPECT_EQ(txVfo, RIG_VFO_B);

    EXPECT_EQ(rig_set_split_freq(rig, RIG_VFO_CURR, 14075000.0), RIG_OK);
    EXPECT_EQ(state()["freqB"], 14075000);
    freq_t tx = 0;
    EXPECT_EQ(rig_get_split_freq(rig, RIG_VFO_CURR, &tx), RIG_OK);
    EXPECT_EQ(tx, 14075000.0);
    EXPECT_EQ(state()["freqA"], 14074000) << "the receive VFO is untouched";

    EXPECT_EQ(rig_set_split_mode(rig, RIG_VFO_CURR, RIG_MODE_PKTUSB, 3000), RIG_OK);
    EXPECT_EQ(state()["modeB"], "DATA-U");

    EXPECT_EQ(rig_set_vfo(rig, RIG_VFO_B), RIG_OK);
    vfo_t vfo = RIG_VFO_NONE;
    EXPECT_EQ(rig_get_vfo(rig, &vfo), RIG_OK);
    EXPECT_EQ(vfo, RIG_VFO_B);
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_EQ(rig_get_freq(rig, RIG_VFO_CURR, &f), RIG_OK);
    EXPECT_EQ(f, 14075000.0);

    EXPECT_EQ(rig_close(rig), RIG_OK);
    rig_cleanup(rig);
    EXPECT_TRUE(eventually([&] { return server->Clients() == 0; }));
}

}  // namespace
}  // namespace tav

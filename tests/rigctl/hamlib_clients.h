#pragma once
// Hamlib's own clients, driven as a station program drives them: the rigctl tool and libhamlib
// opening the network model. `state` reads the program's radio state after each step.
#include <gtest/gtest.h>
#include <hamlib/rig.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "cat/state.h"
#include "util/strf.h"
#include "support/eventually.h"

namespace tav::rigctl::test {

using tav::test::eventually;
using StateFn = std::function<StateMap()>;

// Hamlib's rigctl run once with this rig (options of the command line) and these commands;
// its output.
inline std::string hamlibTool(const std::string& rig, const std::string& commands) {
    std::string cmd = strf("rigctl %s %s 2>&1", rig.c_str(), commands.c_str());
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run rigctl";
        return out;
    }
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
}

// The same through Hamlib's network model, on the program's rigctl server.
inline std::string rigctlTool(const std::string& addr, const std::string& commands) {
    return hamlibTool("-m 2 -r " + addr, commands);
}

// Opens model 2 as WSJT-X does and walks through frequency, mode, PTT, split and VFO.
// Starts from VFO A without split.
inline void libraryClientSession(const std::string& addr, const StateFn& state) {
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
    EXPECT_EQ(state()["tx"], 1);
    EXPECT_EQ(rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF), RIG_OK);
    EXPECT_EQ(state()["tx"], 0);

    EXPECT_EQ(rig_set_split_vfo(rig, RIG_VFO_CURR, RIG_SPLIT_ON, RIG_VFO_B), RIG_OK);
    // the boolean is the radio's own answer; the setting itself is stored as sent
    EXPECT_TRUE(eventually([&] { return state()["split"] == true; }));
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
    EXPECT_EQ(rig_set_split_vfo(rig, RIG_VFO_CURR, RIG_SPLIT_OFF, RIG_VFO_A), RIG_OK);
    EXPECT_TRUE(eventually([&] { return state()["split"] == false; }));

    EXPECT_EQ(rig_set_vfo(rig, RIG_VFO_B), RIG_OK);
    vfo_t vfo = RIG_VFO_NONE;
    EXPECT_EQ(rig_get_vfo(rig, &vfo), RIG_OK);
    EXPECT_EQ(vfo, RIG_VFO_B);
    EXPECT_EQ(state()["vfo"], 1);
    EXPECT_EQ(rig_get_freq(rig, RIG_VFO_CURR, &f), RIG_OK);
    EXPECT_EQ(f, 14075000.0);
    EXPECT_EQ(rig_set_vfo(rig, RIG_VFO_A), RIG_OK);
    EXPECT_EQ(state()["vfo"], 0);

    EXPECT_EQ(rig_close(rig), RIG_OK);
    rig_cleanup(rig);
}

}  // namespace tav::rigctl::test

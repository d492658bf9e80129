#include "flrig/methods.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <utility>
#include <vector>

#include "rigctl/fake_rig.h"

namespace tav::flrig {
namespace {

using Sets = std::vector<std::pair<std::string, Json>>;

struct Case {
    const char* what;
    StateMap state;
    std::string method;
    std::vector<Json> params;
    Json value;  // the result, or for a fault its code
    bool fault = false;
    Sets sets{};
};

const StateMap kOnA{{"vfo", 0},        {"freqA", 7074000}, {"freqB", 14074000}, {"modeA", "DATA-U"},
                    {"modeB", "CW-L"}, {"widthIdx", 13},   {"widthIdxB", 10},   {"tx", 0},
                    {"split", false},  {"power", 50},      {"sDb", -6},         {"poW", 48},
                    {"swr", 1.5}};
StateMap onB() {
    StateMap st = kOnA;
    st["vfo"] = 1;
    return st;
}
StateMap with(StateMap st, const std::string& key, Json v) {
    st[key] = std::move(v);
    return st;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (char ch : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

class MethodTable : public ::testing::TestWithParam<Case> {};

TEST_P(MethodTable, ResultAndSettings) {
    const Case& c = GetParam();
    rigctl::test::FakeRig rig(c.state);
    const Outcome out = call(rig, {c.method, c.params});
    EXPECT_EQ(out.fault, c.fault) << out.value;
    if (c.fault) {
        EXPECT_EQ(out.code, c.value.get<int>());
        EXPECT_TRUE(out.value.is_string());
    } else {
        // type matters: XML-RPC clients read an int and a string differently
        EXPECT_TRUE(out.value.type() == c.value.type() && out.value == c.value)
            << out.value << " vs " << c.value;
    }
    const auto sets = rig.sets();
    ASSERT_EQ(sets.size(), c.sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].first, c.sets[i].first);
        EXPECT_TRUE(sets[i].second.type() == c.sets[i].second.type() &&
                    sets[i].second == c.sets[i].second)
            << sets[i].second << " vs " << c.sets[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, MethodTable,
    ::testing::Values(
        Case{"version", {}, "main.get_version", {}, "2.0.0"},
        Case{"xcvr", {}, "rig.get_xcvr", {}, "FT-710"},
        Case{"vfo in use A", kOnA, "rig.get_vfo", {}, "7074000"},
        Case{"vfo in use B", onB(), "rig.get_vfo", {}, "14074000"},
        Case{"vfoA from B", onB(), "rig.get_vfoA", {}, "7074000"},
        Case{"vfoB from A", kOnA, "rig.get_vfoB", {}, "14074000"},
        Case{"real frequency truncated", {{"freqA", 7074000.9}}, "rig.get_vfoA", {}, "7074000"},
        Case{"no radio", {}, "rig.get_vfo", {}, "0"}, Case{"AB on A", kOnA, "rig.get_AB", {}, "A"},
        Case{"AB on B", onB(), "rig.get_AB", {}, "B"},
        Case{"mode in use", onB(), "rig.get_mode", {}, "CW-L"},
        Case{"modeA", onB(), "rig.get_modeA", {}, "DATA-U"},
        Case{"modeB", kOnA, "rig.get_modeB", {}, "CW-L"},
        Case{"no mode yet reads USB", {}, "rig.get_modeA", {}, "USB"},
        // DATA-U steps by the narrow table, LSB and USB by the SSB one; 0 is the radio's
        // default, read as the rigctl passband
        Case{"bw narrow step", kOnA, "rig.get_bwA", {}, Json::array({"1200", ""})},
        Case{"bw B", kOnA, "rig.get_bwB", {}, Json::array({"500", ""})},
        Case{"bw in use", onB(), "rig.get_bw", {}, Json::array({"500", ""})},
        Case{
            "bw ssb step", with(kOnA, "modeA", "USB"), "rig.get_bw", {}, Json::array({"2400", ""})},
        Case{"bw default step",
             with(kOnA, "widthIdx", 0),
             "rig.get_bwA",
             {},
             Json::array({"500", ""})},
        Case{"bw step past the table",
             with(kOnA, "widthIdx", 99),
             "rig.get_bwA",
             {},
             Json::array({"500", ""})},
        Case{"bw fixed in FM",
             with(kOnA, "modeA", "FM"),
             "rig.get_bwA",
             {},
             Json::array({"12000", ""})},
        Case{"bws fixed in AM",
             with(kOnA, "modeA", "AM-N"),
             "rig.get_bws",
             {},
             Json::array({Json::array({"Bandwidth", "NONE"})})},
        Case{"ptt off", kOnA, "rig.get_ptt", {}, 0},
        Case{"ptt on", with(kOnA, "tx", 1), "rig.get_ptt", {}, 1},
        Case{"split from the radio", with(kOnA, "split", true), "rig.get_split", {}, 1},
        Case{"split just set", with(kOnA, "split", 1), "rig.get_split", {}, 1},
        Case{"no split", kOnA, "rig.get_split", {}, 0},
        Case{"smeter S9-6 dB", kOnA, "rig.get_smeter", {}, 48},
        Case{"smeter floor", with(kOnA, "sDb", -70), "rig.get_smeter", {}, 0},
        Case{"pwrmeter watts", kOnA, "rig.get_pwrmeter", {}, 48},
        Case{"swr meter", kOnA, "rig.get_swrmeter", {}, 11},
        Case{"swr meter high", with(kOnA, "swr", 20.0), "rig.get_swrmeter", {}, 100},
        Case{"swr meter none", {}, "rig.get_swrmeter", {}, 0},
        Case{"swr ratio", kOnA, "rig.get_SWR", {}, 1.5},
        Case{"power", kOnA, "rig.get_power", {}, 50},
        Case{"info", onB(), "rig.get_info", {}, "R:FT-710\nT:R\nFB:14074000\nM:CW-L\nL:500\nU:\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Writes, MethodTable,
    ::testing::Values(
        Case{"vfoA double", onB(), "rig.set_vfoA", {14074000.7}, "", false, {{"freqA", 14074000}}},
        Case{"vfoB int", kOnA, "rig.set_vfoB", {7000000}, "", false, {{"freqB", 7000000}}},
        Case{"vfoB text", kOnA, "rig.set_vfoB", {"7000000"}, "", false, {{"freqB", 7000000}}},
        Case{"vfo in use B", onB(), "rig.set_vfo", {3573000.0}, "", false, {{"freqB", 3573000}}},
        Case{"frequency in use A",
             kOnA,
             "rig.set_frequency",
             {3573000.0},
             "",
             false,
             {{"freqA", 3573000}}},
        Case{"verify form", kOnA, "rig.set_verify_vfoA", {1.8e6}, "", false, {{"freqA", 1800000}}},
        Case{"frequency missing", kOnA, "rig.set_vfoA", {}, kBadParams, true},
        Case{"frequency not a number", kOnA, "rig.set_vfoA", {"abc"}, kBadParams, true},
        Case{"AB to B", kOnA, "rig.set_AB", {"B"}, "", false, {{"vfo", 1}}},
        Case{"AB to A", onB(), "rig.set_AB", {"A"}, "", false, {{"vfo", 0}}},
        Case{"AB lower case", kOnA, "rig.set_AB", {"b"}, kBadParams, true},
        Case{"mode radio name",
             kOnA,
             "rig.set_mode",
             {"RTTY-U"},
             "",
             false,
             {{"modeSet", "RTTY-U"}}},
        Case{"modeA", onB(), "rig.set_modeA", {"USB"}, "", false, {{"modeA", "USB"}}},
        Case{"modeB Hamlib name",
             kOnA,
             "rig.set_modeB",
             {"PKTUSB"},
             "",
             false,
             {{"modeB", "DATA-U"}}},
        Case{"mode unknown", kOnA, "rig.set_modeA", {"WFM"}, kBadParams, true},
        Case{"mode not text", kOnA, "rig.set_modeA", {3}, kBadParams, true},
        // the step at or above the width asked for, in the VFO's own table
        Case{"bwA narrow", kOnA, "rig.set_bwA", {500}, "", false, {{"widthIdx", 10}}},
        Case{"bw in use ssb",
             with(onB(), "modeB", "LSB"),
             "rig.set_bw",
             {2500},
             "",
             false,
             {{"widthIdxB", 15}}},
        Case{"bw between steps", kOnA, "rig.set_bwA", {520}, "", false, {{"widthIdx", 11}}},
        Case{"bw too wide", kOnA, "rig.set_bwB", {99999}, "", false, {{"widthIdxB", 21}}},
        Case{"bw in FM changes nothing", with(kOnA, "modeA", "FM"), "rig.set_bwA", {3000}, ""},
        Case{"bw missing", kOnA, "rig.set_bwA", {}, kBadParams, true},
        Case{"ptt on", kOnA, "rig.set_ptt", {1}, "", false, {{"tx", 1}}},
        Case{"ptt any number is on", kOnA, "rig.set_ptt", {3}, "", false, {{"tx", 1}}},
        Case{"ptt off text", kOnA, "rig.set_ptt", {"0"}, "", false, {{"tx", 0}}},
        Case{"ptt fast", kOnA, "rig.set_ptt_fast", {true}, "", false, {{"tx", 1}}},
        Case{"ptt missing", kOnA, "rig.set_ptt", {}, kBadParams, true},
        Case{"split on", kOnA, "rig.set_split", {1}, "", false, {{"split", 1}}},
        Case{"power", kOnA, "rig.set_power", {35}, "", false, {{"power", 35}}},
        Case{"power array", kOnA, "rig.set_power", {Json::array()}, kBadParams, true},
        Case{"unknown method", kOnA, "rig.get_pwrmeter_scale", {}, kUnknownMethod, true},
        Case{"empty name", kOnA, "", {}, kUnknownMethod, true}),
    caseName);

TEST(Methods, CatStringGoesToTheRadio) {
    rigctl::test::FakeRig rig(kOnA);
    EXPECT_FALSE(call(rig, {"rig.cat_string", {"FA;"}}).fault);
    EXPECT_TRUE(call(rig, {"rig.cat_string", {}}).fault);
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"FA;"});
}

// Hamlib's client takes any answer holding "unknown" for a method the server lacks: only the
// unknown method's fault may say it.
TEST(Methods, OnlyAnUnknownMethodSaysUnknown) {
    rigctl::test::FakeRig rig(kOnA);
    for (auto name : methodNames()) {
        for (const auto& params : {std::vector<Json>{}, std::vector<Json>{"x"}}) {
            const Outcome out = call(rig, {std::string(name), params});
            EXPECT_EQ(out.value.dump().find("unknown"), std::string::npos) << name;
        }
    }
    EXPECT_NE(call(rig, {"rig.nothing", {}}).value.dump().find("unknown"), std::string::npos);
}

TEST(Methods, ListsEveryMethodOnce) {
    rigctl::test::FakeRig rig;
    const Outcome out = call(rig, {"system.listMethods", {}});
    ASSERT_TRUE(out.value.is_array());
    std::set<std::string> names;
    for (const auto& n : out.value) names.insert(n.get<std::string>());
    EXPECT_EQ(names.size(), out.value.size());
    for (const char* n : {"rig.get_vfo", "rig.set_vfoA", "rig.get_modes", "rig.cat_string",
                          "main.get_version", "system.listMethods"})
        EXPECT_TRUE(names.count(n)) << n;
    // the radio's own mode names, as its clients then send them back
    const Outcome modes = call(rig, {"rig.get_modes", {}});
    ASSERT_TRUE(modes.value.is_array());
    EXPECT_EQ(modes.value.size(), 15u);
    EXPECT_EQ(modes.value.front(), "LSB");
}

}  // namespace
}  // namespace tav::flrig

/*
 * Runs flrig XML-RPC calls against a fake radio and compares the typed answer and the CAT text
 * that each call leads to. Most of it is tables: a row's state and canned answers go into a fresh
 * FakeRig, call() runs the method, and the calls the rig recorded are turned back into CAT text in
 * order, so one row pins down the result, its type and the traffic together. The plain tests after
 * the tables cover what a single row can't: reading back a width just set, the method list, calls
 * packed into a multicall and the wording of faults.
 */
#include "flrig/methods.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "cat/commands.h"
#include "cat/tables.h"
#include "rigctl/fake_rig.h"

namespace tav::flrig {
namespace {

using rigctl::test::FakeRig;

// One table row, built as an aggregate: the rows fill the fields by position, so a new field
// belongs at the end and needs a default. A row that leaves out cat claims that the call sends the
// radio nothing; it doesn't mean that the traffic goes unchecked.
struct Case {
    const char* what;
    // Used twice: as what the rig holds before the call, and as the source of the modes by which
    // catOf encodes the settings.
    StateMap state;
    std::string method;
    std::vector<Json> params;
    // The JSON type counts too, so "43" and 43 are different expectations. In a fault row this
    // must be a number, because the test reads it as an int.
    Json value;  // the result, or for a fault its code
    bool fault = false;
    std::string cat{};                           // what the call sends the radio, in order
    // Needed by the verify methods, which query the radio after the set. A row that gives no
    // answer plays a radio that stays silent, as in "verify mode unanswered", where the result is
    // false.
    std::map<std::string, std::string> radio{};  // the radio's answers to queries, by prefix
};

// The common starting point: A in use and receiving, with a different frequency, mode and width
// step on each VFO, so a method that looks at the wrong one gives a visibly wrong answer. poW and
// swr hold values although tx is 0; the receive rows rely on that to show that the transmit meters
// go by tx and not by what was last read. Many rows work out their expected result from these
// numbers, so a change here has to be followed through the tables.
const StateMap kOnA{
    {"vfo", 0},        {"freqA", 7074000},  {"freqB", 14074000}, {"modeA", "DATA-U"},
    {"modeB", "CW-L"}, {"widthIdx", 13},    {"widthIdxB", 10},   {"tx", 0},
    {"split", false},  {"power", 50},       {"sDb", -6},         {"poW", 48},
    {"swr", 1.5},      {"af", 120},         {"rf", 30},          {"mic", 50},
    {"notch", false},  {"notchFreq", 1500}, {"keySpeed", 22}};
// Takes the state by value, so the caller's row gets a changed copy and kOnA stays as it is. A key
// already present is replaced, a new one is added.
StateMap with(StateMap st, const std::string& key, Json v) {
    st[key] = std::move(v);
    return st;
}
// Only the VFO in use changes. Methods without a VFO in their name must now answer from B:
// 14074000, CW-L and step 10, which is 500 Hz.
StateMap onB() {
    return with(kOnA, "vfo", 1);
}
StateMap onAir() {
    return with(kOnA, "tx", 1);
}
// Width step 13 is unchanged but now goes through the SSB table, where it means 2400 Hz and not
// the 1200 Hz it means in DATA-U.
StateMap inLsb() {
    return with(kOnA, "modeA", "LSB");
}

// The CAT text of what the call asked of the radio: settings as the engine encodes them,
// actions, raw text and queries as they are.
std::string catOf(const std::vector<FakeRig::Call>& calls, const StateMap& st) {
    const auto mode = [&](const char* key) {
        auto it = st.find(key);
        return it != st.end() && it->second.is_string() ? it->second.get<std::string>() : "";
    };
    // Worked out once, from the state before the call. If a call changed the mode and then set
    // something that depends on it, both would be encoded here for the old mode.
    const SetContext ctx{.ssbLike = isSsbMode(mode("modeA")), .ssbLikeB = isSsbMode(mode("modeB"))};
    std::string out;
    for (const auto& c : calls) {
        switch (c.kind) {
            case FakeRig::Call::Set: {
                auto enc = encodeSet(c.name, c.value, ctx);
                // A setting that the encoder refuses leaves a mark such as <name?> in the text.
                // The row then fails and shows the name, where skipping it would look like a call
                // that sent nothing.
                out += enc ? enc->cmd : "<" + c.name + "?>";
                break;
            }
            case FakeRig::Call::Act: {
                auto enc = encodeAct(c.name, c.value);
                out += enc ? enc->cmd : "<" + c.name + "?>";
                break;
            }
            case FakeRig::Call::Send:
            // Raw text and queries share one string with the settings, so the rows also check that
            // a read-back comes after the set it verifies, as in "PC035;PC;".
            case FakeRig::Call::Request:
                out += c.name;
                break;
        }
    }
    return out;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite: "fldigi's 1800 in LSB" becomes "fldigi_s_1800_in_LSB". Two labels in one table
// that differ only in punctuation would therefore clash.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (char ch : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

// Carries no state of its own; it only gives TEST_P and the tables below a common fixture type, so
// the same test body runs for the rows of each table.
class MethodTable : public ::testing::TestWithParam<Case> {};

TEST_P(MethodTable, AnswerTypeAndCat) {
    const Case& c = GetParam();
    FakeRig rig(c.state);
    // The answers have to be in place before the call, because a verify method sends its query and
    // uses the reply within that same call.
    for (const auto& [prefix, line] : c.radio) rig.answer(prefix, line);
    const Outcome out = call(rig, {c.method, c.params});
    EXPECT_EQ(out.fault, c.fault) << out.value;
    if (c.fault) {
        // Only the code is pinned for a fault. The message just has to be a string, so its wording
        // can change without touching the tables.
        EXPECT_EQ(out.code, c.value.get<int>());
        EXPECT_TRUE(out.value.is_string());
    } else {
        // type matters: XML-RPC clients read an int, a string and a boolean differently
        EXPECT_TRUE(out.value.type() == c.value.type() && out.value == c.value)
            << out.value << " vs " << c.value;
    }
    // Also checked for fault rows: with cat left empty, a call refused for its parameters must not
    // have sent half of its work to the radio.
    EXPECT_EQ(catOf(rig.calls(), c.state), c.cat);
    // the engine stores settings as they come: whole numbers and texts, never a stray real
    for (const auto& [key, value] : rig.sets())
        EXPECT_TRUE(value.is_number_integer() || value.is_string()) << key << "=" << value;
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
        Case{"narrow data FM as flrig spells it",
             with(kOnA, "modeA", "DATA-FM-N"),
             "rig.get_mode",
             {},
             "DATA-FMN"},
        Case{"sideband lower", inLsb(), "rig.get_sideband", {}, "L"},
        Case{"sideband upper", kOnA, "rig.get_sideband", {}, "U"},
        Case{"sideband of the VFO in use", onB(), "rig.get_sideband", {}, "L"},
        // DATA-U steps by the narrow table, LSB and USB by the SSB one
        Case{"bw narrow step", kOnA, "rig.get_bwA", {}, Json::array({"1200", ""})},
        Case{"bw B", kOnA, "rig.get_bwB", {}, Json::array({"500", ""})},
        Case{"bw in use", onB(), "rig.get_bw", {}, Json::array({"500", ""})},
        Case{"bw ssb step", inLsb(), "rig.get_bw", {}, Json::array({"2400", ""})},
        Case{"bw no step read yet",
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
             Json::array({Json::array({"Bandwidth", "6000"})})},
        Case{"notch off", kOnA, "rig.get_notch", {}, 0},
        Case{"notch on", with(kOnA, "notch", true), "rig.get_notch", {}, 1500},
        Case{"ptt off", kOnA, "rig.get_ptt", {}, 0}, Case{"ptt on", onAir(), "rig.get_ptt", {}, 1},
        Case{"split from the radio", with(kOnA, "split", true), "rig.get_split", {}, 1},
        Case{"split just set", with(kOnA, "split", 1), "rig.get_split", {}, 1},
        Case{"no split", kOnA, "rig.get_split", {}, 0},
        // the radio's 0..255 reading on flrig's 0..100 scale: S8 is 112, S9 130, S9+60 255
        Case{"smeter S8", kOnA, "rig.get_smeter", {}, "43"},
        Case{"smeter S9", with(kOnA, "sDb", 0), "rig.get_smeter", {}, "50"},
        Case{"smeter top", with(kOnA, "sDb", 60), "rig.get_smeter", {}, "99"},
        Case{"smeter while transmitting", onAir(), "rig.get_smeter", {}, "0"},
        Case{"smeter no reading", {}, "rig.get_smeter", {}, "0"},
        Case{"dBm at S9", with(kOnA, "sDb", 0), "rig.get_DBM", {}, "-73"},
        Case{"dBm above S9", with(kOnA, "sDb", 20), "rig.get_DBM", {}, "-53"},
        Case{"dBm below S9", kOnA, "rig.get_DBM", {}, "-81"},
        Case{"S units below S9", kOnA, "rig.get_Sunits", {}, "S 8"},
        Case{"S units above S9", with(kOnA, "sDb", 20), "rig.get_Sunits", {}, "S9 + 20dB"},
        Case{"pwrmeter watts", onAir(), "rig.get_pwrmeter", {}, "48"},
        Case{"pwrmeter in receive", kOnA, "rig.get_pwrmeter", {}, "0"},
        Case{"swr meter", onAir(), "rig.get_swrmeter", {}, "11"},
        Case{"swr meter high", with(onAir(), "swr", 20.0), "rig.get_swrmeter", {}, "100"},
        Case{"swr meter in receive", kOnA, "rig.get_swrmeter", {}, "0"},
        Case{"swr ratio", onAir(), "rig.get_SWR", {}, 1.5},
        Case{"swr ratio in receive", kOnA, "rig.get_SWR", {}, 1.0},
        Case{"power", kOnA, "rig.get_power", {}, 50},
        Case{"max power", kOnA, "rig.get_maxpwr", {}, 100},
        Case{"power meter scale", kOnA, "rig.get_pwrmeter_scale", {}, 1},
        // AF and RF gain 0..255 on flrig's 0..100, the microphone gain as it is
        Case{"volume", kOnA, "rig.get_volume", {}, 47},
        Case{"rf gain", kOnA, "rig.get_rfgain", {}, 12},
        Case{"mic gain", kOnA, "rig.get_micgain", {}, 50},
        Case{"keyer speed", kOnA, "rig.cwio_get_wpm", {}, 22},
        Case{"info",
             onB(),
             "rig.get_info",
             {},
             "R:FT-710\nT:R\nFB:14074000\nM:CW-L\nL:500\nU:\nN:0\nVol:47\nMic:50\nRfg:12\n"},
        Case{"update in receive",
             kOnA,
             "rig.get_update",
             {},
             "S:   43\nR:FT-710\nT:R\nFA:7074000\nM:DATA-U\nL:1200\nU:\nN:0\nVol:47\nMic:50\nRfg:"
             "12\n"},
        Case{"update on the air",
             onAir(),
             "rig.get_update",
             {},
             "P:   48\nR:FT-710\nT:X\nFA:7074000\nM:DATA-U\nL:1200\nU:\nN:0\nVol:47\nMic:50\nRfg:"
             "12\n"},
        Case{"help", {}, "system.methodHelp", {"rig.get_vfo"}, "frequency of the VFO in use, Hz"}),
    caseName);

// Numbers arrive as doubles, integers or text and go out as nine digits, with any fraction cut
// off: 14074000.7 becomes FA014074000;. The mod methods add to the frequency held in the state, so
// 7074000 and 100 give 7074100, and 1e300 ends at the top of the range, 56000000. The verify forms
// add a query of the same command after the set. The answer type differs between near twins:
// set_vfo returns an empty string, set_frequency the integer 1. Copying, swapping or choosing a
// VFO is followed by queries, because the state held for the VFOs is then out of date.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, MethodTable,
    ::testing::Values(
        Case{"vfoA double", onB(), "rig.set_vfoA", {14074000.7}, "", false, "FA014074000;"},
        Case{"vfoB int", kOnA, "rig.set_vfoB", {7000000}, "", false, "FB007000000;"},
        Case{"vfoB text", kOnA, "rig.set_vfoB", {"7000000"}, "", false, "FB007000000;"},
        Case{"vfoA fast", kOnA, "rig.set_vfoA_fast", {7000000}, "", false, "FA007000000;"},
        Case{"vfo in use B", onB(), "rig.set_vfo", {3573000.0}, "", false, "FB003573000;"},
        Case{"main set frequency",
             kOnA,
             "main.set_frequency",
             {3573000.0},
             "",
             false,
             "FA003573000;"},
        Case{"set frequency answers 1",
             kOnA,
             "rig.set_frequency",
             {3573000.0},
             1,
             false,
             "FA003573000;"},
        Case{"verify reads it back",
             kOnA,
             "rig.set_verify_vfoA",
             {1.8e6},
             "",
             false,
             "FA001800000;FA;",
             {{"FA", "FA001800000"}}},
        Case{"verify frequency answers 1",
             onB(),
             "rig.set_verify_frequency",
             {1.8e6},
             1,
             false,
             "FB001800000;FB;",
             {{"FB", "FB001800000"}}},
        Case{"frequency missing", kOnA, "rig.set_vfoA", {}, kBadParams, true},
        Case{"frequency not a number", kOnA, "rig.set_vfoA", {"abc"}, kBadParams, true},
        Case{"mod vfoA up", kOnA, "rig.mod_vfoA", {100}, "", false, "FA007074100;"},
        Case{"mod vfoB down", kOnA, "rig.mod_vfoB", {-1000.0}, "", false, "FB014073000;"},
        // any number a client sends is added without overflow, then held to the radio's range
        Case{
            "mod vfoA past every number", kOnA, "rig.mod_vfoA", {1e300}, "", false, "FA056000000;"},
        Case{"freq A to B", kOnA, "rig.freqA2B", {}, "", false, "FB007074000;"},
        Case{"mode A to B", kOnA, "rig.modeA2B", {}, "", false, "MD1C;SH1;NA1;OI;"},
        Case{"vfo A to B", kOnA, "rig.vfoA2B", {}, "", false, "AB;OI;"},
        Case{"swap", kOnA, "rig.swap", {}, "", false, "SV;IF;OI;"},
        Case{"set swap", kOnA, "rig.set_swap", {}, "", false, "SV;IF;OI;"},
        Case{"AB to B", kOnA, "rig.set_AB", {"B"}, "", false, "VS1;IF;OI;"},
        Case{"AB to A", onB(), "rig.set_AB", {"A"}, "", false, "VS0;IF;OI;"},
        Case{"AB lower case", kOnA, "rig.set_AB", {"b"}, kBadParams, true},
        Case{"verify AB",
             kOnA,
             "rig.set_verify_AB",
             {"B"},
             "",
             false,
             "VS1;IF;OI;VS;",
             {{"VS", "VS1"}}}),
    caseName);

// Mode names are taken in the radio's, flrig's and Hamlib's spelling: DATA-FM-N and DATA-FMN both
// give MD0F;, and PKTUSB gives the code of DATA-U. The set is followed by width and narrow queries
// for the same VFO, SH0; and NA0; on A, SH1; and NA1; on B, with OI; added for B. The verify forms
// then query the mode and answer with a boolean: AM is code 5, so the reply MD17 means the mode
// wasn't taken. A radio that doesn't answer counts as not taken too, and neither case is a fault.
INSTANTIATE_TEST_SUITE_P(
    Modes, MethodTable,
    ::testing::Values(
        Case{"flrig name", kOnA, "rig.set_mode", {"DATA-FMN"}, 1, false, "MD0F;SH0;NA0;"},
        Case{"radio name", kOnA, "rig.set_mode", {"DATA-FM-N"}, 1, false, "MD0F;SH0;NA0;"},
        Case{"modeA", onB(), "rig.set_modeA", {"USB"}, 1, false, "MD02;SH0;NA0;"},
        Case{"modeB Hamlib name", kOnA, "rig.set_modeB", {"PKTUSB"}, 1, false, "MD1C;SH1;NA1;OI;"},
        Case{"mode unknown", kOnA, "rig.set_modeA", {"WFM"}, kBadParams, true},
        Case{"mode not text", kOnA, "rig.set_modeA", {3}, kBadParams, true},
        Case{"verify mode taken",
             kOnA,
             "rig.set_verify_mode",
             {"RTTY-U"},
             true,
             false,
             "MD09;SH0;NA0;MD0;",
             {{"MD0", "MD09"}}},
        Case{"verify mode refused",
             kOnA,
             "rig.set_verify_modeB",
             {"AM"},
             false,
             false,
             "MD15;SH1;NA1;OI;MD1;",
             {{"MD1", "MD17"}}},
        Case{"verify mode unanswered",
             kOnA,
             "rig.set_verify_modeA",
             {"AM"},
             false,
             false,
             "MD05;SH0;NA0;MD0;"}),
    caseName);

// Widths by position in rig.get_bws's list (its "Default" first, so a position is the radio's
// width code), or in hertz where flrig and Hamlib send hertz.
INSTANTIATE_TEST_SUITE_P(
    Widths, MethodTable,
    ::testing::Values(
        Case{"fldigi's 1800 in LSB", inLsb(), "rig.set_bw", {9}, "", false, "SH0009;"},
        Case{"position 8 in LSB", inLsb(), "rig.set_bw", {8}, "", false, "SH0008;"},
        Case{"Default in LSB", inLsb(), "rig.set_bw", {0}, "", false, "SH0013;"},
        Case{"Default in CW on B", onB(), "rig.set_bw", {0}, "", false, "SH1016;"},
        Case{"hertz beyond the list", inLsb(), "rig.set_bw", {1800}, "", false, "SH0009;"},
        Case{"bw in FM changes nothing", with(kOnA, "modeA", "FM"), "rig.set_bw", {3}, ""},
        Case{"bw missing", kOnA, "rig.set_bw", {}, kBadParams, true},
        Case{"BW on the list", kOnA, "rig.set_BW", {10}, 1, false, "SH0010;"},
        Case{"BW off the list", kOnA, "rig.set_BW", {99}, 0},
        Case{"bandwidth between steps", kOnA, "rig.set_bandwidth", {520}, "", false, "SH0011;"},
        Case{"Hamlib's bwA", kOnA, "rig.set_bwA", {500}, "", false, "SH0010;"},
        Case{"Hamlib's bwB in ssb",
             with(kOnA, "modeB", "LSB"),
             "rig.set_bwB",
             {2500},
             "",
             false,
             "SH1015;"},
        Case{"too wide", kOnA, "rig.set_bwB", {99999}, "", false, "SH1021;"},
        Case{"verify bw taken",
             inLsb(),
             "rig.set_verify_bw",
             {9},
             true,
             false,
             "SH0009;SH0;",
             {{"SH0", "SH0009"}}},
        Case{"verify bandwidth refused",
             inLsb(),
             "rig.set_verify_bandwidth",
             {1800},
             false,
             false,
             "SH0009;SH0;",
             {{"SH0", "SH0013"}}},
        Case{"mod bw wider", kOnA, "rig.mod_bw", {100}, "", false, "SH0014;"},
        Case{"mod bw past the widest", kOnA, "rig.mod_bw", {9000}, 0}),
    caseName);

// Gains come in on flrig's 0 to 100 and go out on 0 to 255: 50 gives 127.5, sent as 128, and 150
// is held to 100 and sent as 255. The mod methods work on the 0 to 100 figure: RF gain 30 reads as
// 12, 12 and 8 make 20, and 20 goes out as 51. The notch sends its frequency in tens of hertz
// before it is switched on, 1500 as BP01150;. For PTT a number other than zero means on, and the
// text "0" means off. Keyer text goes out in capitals, and text made up only of marks sends
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Controls, MethodTable,
    ::testing::Values(
        Case{"notch on at 1500", kOnA, "rig.set_notch", {1500}, "", false, "BP01150;BP00001;"},
        Case{"notch off", kOnA, "rig.set_notch", {0}, "", false, "BP00000;"},
        Case{"ptt on", kOnA, "rig.set_ptt", {1}, "", false, "TX1;"},
        Case{"ptt any number is on", kOnA, "rig.set_ptt", {3}, "", false, "TX1;"},
        Case{"ptt off text", kOnA, "rig.set_ptt", {"0"}, "", false, "TX0;"},
        Case{"ptt fast", kOnA, "rig.set_ptt_fast", {true}, "", false, "TX1;"},
        Case{"ptt missing", kOnA, "rig.set_ptt", {}, kBadParams, true},
        Case{"verify ptt", kOnA, "rig.set_verify_ptt", {0}, "", false, "TX0;TX;", {{"TX", "TX0"}}},
        Case{"tune", kOnA, "rig.tune", {}, "", false, "AC003;"},
        Case{"split on", kOnA, "rig.set_split", {1}, "", false, "ST1;"},
        Case{"power", kOnA, "rig.set_power", {35}, "", false, "PC035;"},
        Case{"verify power",
             kOnA,
             "rig.set_verify_power",
             {35},
             "",
             false,
             "PC035;PC;",
             {{"PC", "PC035"}}},
        Case{"power array", kOnA, "rig.set_power", {Json::array()}, kBadParams, true},
        Case{"mod power", kOnA, "rig.mod_pwr", {10}, "", false, "PC060;"},
        Case{"volume half", kOnA, "rig.set_volume", {50}, "", false, "AG0128;"},
        Case{"volume past full", kOnA, "rig.set_volume", {150}, "", false, "AG0255;"},
        Case{"mod volume", kOnA, "rig.mod_vol", {-10}, "", false, "AG0094;"},
        Case{"rf gain full", kOnA, "rig.set_rfgain", {100}, "", false, "RG0255;"},
        Case{"mod rf gain", kOnA, "rig.mod_rfg", {8}, "", false, "RG0051;"},
        Case{"mic gain", kOnA, "rig.set_micgain", {30}, "", false, "MG030;"},
        Case{"keyer speed", kOnA, "rig.cwio_set_wpm", {30}, "", false, "KS030;"},
        Case{"mod keyer speed", kOnA, "rig.mod_cwio_wpm", {2}, "", false, "KS024;"},
        // fldigi's key-down and key-up marks stay out of the keyer's text
        Case{"keyer text", kOnA, "rig.cwio_text", {"[cq test]"}, "", false, "KM5CQ TEST;KY05;"},
        Case{"keyer marks only", kOnA, "rig.cwio_text", {"]"}, ""},
        Case{"cat string", kOnA, "rig.cat_string", {"FA;"}, "", false, "FA;"},
        Case{"cat priority", kOnA, "rig.cat_priority", {"FA;"}, "OK", false, "FA;"},
        Case{"cat string missing", kOnA, "rig.cat_string", {}, kBadParams, true},
        Case{"unknown method", kOnA, "rig.shutdown", {}, kUnknownMethod, true},
        Case{"empty name", kOnA, "", {}, kUnknownMethod, true},
        Case{"help of nothing", kOnA, "system.methodHelp", {"rig.nope"}, kBadParams, true}),
    caseName);

// What fldigi does with the list: shows the entries after the label and sends back the
// position chosen. Every position must come back as the width shown there.
TEST(Methods, EveryWidthPositionReadsBackAsListed) {
    // Modes from both width tables: LSB and USB use the SSB one, the others the narrow one.
    for (const char* mode : {"LSB", "USB", "CW-U", "RTTY-L", "DATA-U", "PSK"}) {
        // Run once with A and once with B in use, since neither set_bw nor get_bw names a VFO and
        // both have to pick the same one.
        for (const StateMap& base : {kOnA, onB()}) {
            // The mode goes on both VFOs, so whichever is in use has it.
            FakeRig rig(with(with(base, "modeA", mode), "modeB", mode));
            // The answer is an array that holds one list, and at(0) takes that list out. The rig
            // keeps what is set on it, so this same object can serve the read-back below.
            const Json list = call(rig, {"rig.get_bws", {}}).value.at(0);
            // Without this a list of only the label and "Default" would skip the loop, and the
            // test would pass without checking a width.
            ASSERT_GT(list.size(), 2u) << mode;
            EXPECT_EQ(list[0], "Bandwidth");
            EXPECT_EQ(list[1], "Default");
            // Position 0 is left out because it can't read back as listed: "Default" selects a
            // real step, 13 in LSB, and get_bw then answers "2400" and not the word.
            for (size_t pos = 1; pos + 1 < list.size(); ++pos) {
                EXPECT_FALSE(call(rig, {"rig.set_bw", {static_cast<int>(pos)}}).fault);
                // The label takes index 0, so position pos is shown at pos + 1. In LSB position 9
                // sends SH0009;, and the entry at index 10 is its width, "1800".
                EXPECT_EQ(call(rig, {"rig.get_bw", {}}).value.at(0), list[pos + 1])
                    << mode << " position " << pos;
            }
        }
    }
}

// The methods of flrig 1.4.7 that station programs may call, each present, and each name once.
TEST(Methods, ListsFlrigsMethodsOnce) {
    // No state is needed: the list must be complete even before the radio has told anything.
    FakeRig rig;
    const Outcome out = call(rig, {"system.listMethods", {}});
    ASSERT_TRUE(out.value.is_array());
    std::set<std::string> names;
    for (const auto& n : out.value) names.insert(n.get<std::string>());
    // The set drops repeats, so equal sizes mean that no name was listed twice.
    EXPECT_EQ(names.size(), out.value.size());
    // Checks presence only. Methods beyond these are allowed, as the Hamlib names further down
    // show, but removing or renaming one of these breaks a client.
    for (const char* n : {"main.get_version",
                          "main.set_frequency",
                          "rig.cat_priority",
                          "rig.cat_string",
                          "rig.cwio_get_wpm",
                          "rig.cwio_set_wpm",
                          "rig.cwio_text",
                          "rig.freqA2B",
                          "rig.get_AB",
                          "rig.get_DBM",
                          "rig.get_Sunits",
                          "rig.get_bw",
                          "rig.get_bwA",
                          "rig.get_bwB",
                          "rig.get_bws",
                          "rig.get_info",
                          "rig.get_maxpwr",
                          "rig.get_micgain",
                          "rig.get_mode",
                          "rig.get_modeA",
                          "rig.get_modeB",
                          "rig.get_modes",
                          "rig.get_notch",
                          "rig.get_power",
                          "rig.get_ptt",
                          "rig.get_pwrmeter",
                          "rig.get_pwrmeter_scale",
                          "rig.get_rfgain",
                          "rig.get_sideband",
                          "rig.get_smeter",
                          "rig.get_split",
                          "rig.get_swrmeter",
                          "rig.get_update",
                          "rig.get_vfo",
                          "rig.get_vfoA",
                          "rig.get_vfoB",
                          "rig.get_volume",
                          "rig.get_xcvr",
                          "rig.list_methods",
                          "rig.mod_bw",
                          "rig.mod_cwio_wpm",
                          "rig.mod_pwr",
                          "rig.mod_rfg",
                          "rig.mod_vfoA",
                          "rig.mod_vfoB",
                          "rig.mod_vol",
                          "rig.modeA2B",
                          "rig.set_AB",
                          "rig.set_BW",
                          "rig.set_bandwidth",
                          "rig.set_bw",
                          "rig.set_frequency",
                          "rig.set_micgain",
                          "rig.set_mode",
                          "rig.set_modeA",
                          "rig.set_modeB",
                          "rig.set_notch",
                          "rig.set_power",
                          "rig.set_ptt",
                          "rig.set_ptt_fast",
                          "rig.set_rfgain",
                          "rig.set_split",
                          "rig.set_swap",
                          "rig.set_verify_AB",
                          "rig.set_verify_BW",
                          "rig.set_verify_bandwidth",
                          "rig.set_verify_bw",
                          "rig.set_verify_frequency",
                          "rig.set_verify_micgain",
                          "rig.set_verify_mode",
                          "rig.set_verify_modeA",
                          "rig.set_verify_modeB",
                          "rig.set_verify_notch",
                          "rig.set_verify_power",
                          "rig.set_verify_ptt",
                          "rig.set_verify_rfgain",
                          "rig.set_verify_split",
                          "rig.set_verify_swap",
                          "rig.set_verify_vfo",
                          "rig.set_verify_vfoA",
                          "rig.set_verify_vfoB",
                          "rig.set_verify_volume",
                          "rig.set_vfo",
                          "rig.set_vfoA",
                          "rig.set_vfoA_fast",
                          "rig.set_vfoB",
                          "rig.set_vfoB_fast",
                          "rig.set_volume",
                          "rig.swap",
                          "rig.tune",
                          "rig.vfoA2B",
                          "system.listMethods",
                          "system.methodHelp",
                          "system.multicall"})
        EXPECT_TRUE(names.count(n)) << n;
    // what Hamlib's flrig backend asks for beyond flrig's own
    for (const char* n : {"rig.set_bwA", "rig.set_bwB", "rig.get_SWR"})
        EXPECT_TRUE(names.count(n)) << n;

    // The second listing method answers with one object per method instead of a bare name.
    // Comparing it with the first keeps the two from drifting apart when a method is added.
    const Outcome described = call(rig, {"rig.list_methods", {}});
    ASSERT_TRUE(described.value.is_array());
    EXPECT_EQ(described.value.size(), names.size());
    for (const auto& m : described.value) {
        EXPECT_TRUE(names.count(m.at("name").get<std::string>()));
        // The help text is also what system.methodHelp gives out, so a new method needs one.
        EXPECT_FALSE(m.at("help").get<std::string>().empty()) << m;
        EXPECT_NE(m.at("signature").get<std::string>().find(':'), std::string::npos) << m;
    }

    // flrig's names for this radio class, as its clients then send them back
    const Json modes = call(rig, {"rig.get_modes", {}}).value;
    // All fifteen modes, one more than the page offers: narrow data FM comes last here and is
    // spelled DATA-FMN, where the radio's own table has DATA-FM-N. set_mode has to accept this
    // spelling, because clients send back what they read here.
    ASSERT_EQ(modes.size(), 15u);
    EXPECT_EQ(modes.front(), "LSB");
    EXPECT_EQ(modes.back(), "DATA-FMN");
}

TEST(Methods, MulticallAnswersEachCallInTurn) {
    FakeRig rig(kOnA);
    // Builds one entry in the form XML-RPC's multicall expects: an object with the method's name
    // and an array of its parameters.
    auto one = [](const char* name, Json params) {
        return Json{{"methodName", name}, {"params", std::move(params)}};
    };
    // Five entries, each with a different fate: a read, a set, a name that doesn't exist, an entry
    // without params and a nested multicall. The whole list is itself the single parameter of the
    // outer call, hence the extra braces.
    const Outcome out =
        call(rig, {"system.multicall",
                   {Json::array({one("rig.get_vfo", Json::array()),
                                 one("rig.set_vfoB", Json::array({7000000})),
                                 one("rig.nothing", Json::array()), Json{{"methodName", "x"}},
                                 one("system.multicall", Json::array({Json::array()}))})}});
    // Failed entries must not make the outer call fail, or the client would lose the results of
    // the others.
    ASSERT_FALSE(out.fault) << out.value;
    ASSERT_EQ(out.value.size(), 5u);
    // A result is wrapped in an array of one, while a failure is a bare object with faultCode and
    // faultString. The wrapping is how a client tells the two apart.
    EXPECT_EQ(out.value[0], Json::array({"7074000"}));
    EXPECT_EQ(out.value[1], Json::array({""}));
    EXPECT_EQ(out.value[2]["faultCode"], kUnknownMethod);
    EXPECT_EQ(out.value[2]["faultString"], "unknown method name: rig.nothing");
    // The name x doesn't exist either, but the fault is about the parameters: the entry's form is
    // checked before its name is looked up.
    EXPECT_EQ(out.value[3]["faultCode"], kBadParams);
    EXPECT_EQ(out.value[4]["faultCode"], kBadParams) << "no multicall inside a multicall";
    // Just the one set reached the rig, as an integer, and the failures after it neither undid nor
    // repeated it.
    EXPECT_EQ(rig.sets(), (std::vector<std::pair<std::string, Json>>{{"freqB", 7000000}}));
    // Here the outer call itself is wrong, with no list at all and then with a text in its place,
    // so the whole call is a fault.
    EXPECT_TRUE(call(rig, {"system.multicall", {}}).fault);
    EXPECT_TRUE(call(rig, {"system.multicall", {"x"}}).fault);
}

// Hamlib's client takes any answer holding "unknown" for a method the server lacks: only the
// unknown method's fault may say it.
TEST(Methods, OnlyAnUnknownMethodSaysUnknown) {
    FakeRig rig(kOnA);
    for (auto name : methodNames()) {
        // No parameters and one useless text: together they bring out parameter faults in the
        // methods that need a value, and normal answers in those that don't.
        for (const auto& params : {std::vector<Json>{}, std::vector<Json>{"x"}}) {
            const Outcome out = call(rig, {std::string(name), params});
            // Searching the dumped answer covers results as well as fault messages. The word is
            // therefore also barred from the help texts, since rig.list_methods returns them.
            EXPECT_EQ(out.value.dump().find("unknown"), std::string::npos) << name;
        }
    }
    // The opposite check: the fault for a name that doesn't exist has to contain the word, or
    // Hamlib's client wouldn't notice that the method is lacking.
    EXPECT_NE(call(rig, {"rig.nothing", {}}).value.dump().find("unknown"), std::string::npos);
}

}  // namespace
}  // namespace tav::flrig

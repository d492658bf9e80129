/*
 * Feeds command lines to handle over a FakeRig and compares the reply text and the settings the
 * rig recorded. The table tests share one body: a Case holds the starting state, the line, the
 * whole reply and the settings in order, and CommandTable runs it. Separate tests cover what does
 * not fit a row: quitting, the capability block, random lines, and mode names translated in both
 * directions. In the replies RPRT 0 is success, RPRT -1 marks a missing or unusable argument, and
 * RPRT -11 a command that is not known or an item that cannot be set.
 */
#include "rigctl/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "fake_rig.h"
#include "rigctl/modes.h"

namespace tav::rigctl {
namespace {

using Sets = std::vector<std::pair<std::string, Json>>;

// One row of the table. state is what the rig holds before the line arrives; a key left out stands
// for a value never read. An empty sets is a check too: the line must change nothing, which is how
// refused commands are shown to have no side effect.
struct Case {
    const char* what;
    StateMap state;
    std::string line;
    std::string reply;
    Sets sets;
};

// Each VFO has its own frequency and mode, so a reply taken from the wrong one cannot pass by
// luck. kOnB differs from this in vfo alone.
const StateMap kOnA{
    {"vfo", 0}, {"freqA", 7074000}, {"freqB", 14074000}, {"modeA", "DATA-U"}, {"modeB", "CW-L"}};
const StateMap kOnB{
    {"vfo", 1}, {"freqA", 7074000}, {"freqB", 14074000}, {"modeA", "DATA-U"}, {"modeB", "CW-L"}};

// googletest allows letters, digits and underscores in these names, and they must be unique within
// a suite. "vfo as real 1.0 is B" becomes vfo_as_real_1_0_is_B, so two descriptions that differ
// just in punctuation would clash.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (char ch : std::string(info.param.what))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

class CommandTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandTable, RepliesAndSettings) {
    const Case& c = GetParam();
    test::FakeRig rig(c.state);
    Reply r = handle(rig, c.line);
    EXPECT_EQ(r.text, c.reply);
    EXPECT_FALSE(r.quit);
    auto sets = rig.sets();
    // Stops here on a different count, because the loop below indexes c.sets with the positions of
    // sets.
    ASSERT_EQ(sets.size(), c.sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i].first, c.sets[i].first);
        // type matters: the engine stores what it receives
        EXPECT_TRUE(sets[i].second.type() == c.sets[i].second.type() &&
                    sets[i].second == c.sets[i].second)
            << sets[i].second << " vs " << c.sets[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, CommandTable,
    ::testing::Values(
        Case{"freq on A", kOnA, "f", "7074000\n", {}},
        Case{"freq on B", kOnB, "f", "14074000\n", {}},
        Case{"vfo as real 1.0 is B", {{"vfo", 1.0}, {"freqB", 3}}, "get_freq", "3\n", {}},
        Case{"vfo 2 is not B", {{"vfo", 2}, {"freqA", 4}, {"freqB", 3}}, "f", "4\n", {}},
        Case{"extra fields ignored", kOnA, "get_freq x y", "7074000\n", {}},
        Case{"backslash long name", kOnA, "\\get_freq", "7074000\n", {}},
        Case{"real frequency truncated", {{"freqA", 7074000.9}}, "f", "7074000\n", {}},
        Case{"negative real truncated toward zero", {{"freqA", -2.7}}, "f", "-2\n", {}},
        Case{"text frequency reads 0", {{"freqA", "7074000"}}, "f", "0\n", {}},
        Case{"no radio", {}, "f", "0\n", {}}, Case{"vfo token B", kOnA, "f VFOB", "14074000\n", {}},
        Case{"vfo token A", kOnB, "f VFOA", "7074000\n", {}},
        Case{"vfo token Sub", kOnA, "f Sub", "14074000\n", {}},
        Case{"vfo token Main", kOnB, "f Main", "7074000\n", {}},
        Case{"vfo token currVFO", kOnB, "f currVFO", "14074000\n", {}},
        Case{"mode on A", kOnA, "m", "PKTUSB\n500\n", {}},
        Case{"mode on B", kOnB, "get_mode", "CWR\n500\n", {}},
        Case{"mode token B", kOnA, "m VFOB", "CWR\n500\n", {}},
        Case{"mode unknown is USB", {{"modeA", "PSK"}}, "m", "USB\n2400\n", {}},
        Case{"mode not text is USB", {{"modeA", 5}}, "m", "USB\n2400\n", {}},
        Case{"mode missing is USB", {}, "m", "USB\n2400\n", {}},
        Case{"vfo B", kOnB, "v", "VFOB\n", {}}, Case{"vfo A", kOnA, "get_vfo", "VFOA\n", {}},
        Case{"no vfo is A", {}, "v", "VFOA\n", {}}, Case{"ptt", {{"tx", 1}}, "t", "1\n", {}},
        Case{"ptt with token", {{"tx", 2}}, "get_ptt VFOA", "2\n", {}},
        Case{"no ptt", {}, "t", "0\n", {}},
        Case{"split true", {{"split", true}}, "s", "1\nVFOB\n", {}},
        // set_split_vfo stores a number until the radio's answer replaces it with a boolean.
        Case{"split just set", {{"split", 1}}, "get_split_vfo", "1\nVFOB\n", {}},
        // without split, Hamlib's FT-710 backend and rigctld name A the transmit VFO
        Case{"split just cleared", {{"split", 0}}, "s", "0\nVFOA\n", {}},
        Case{"split off", {{"split", false}}, "s", "0\nVFOA\n", {}},
        Case{"split with token", {{"split", true}}, "s VFOA", "1\nVFOB\n", {}},
        Case{"split freq on A is B's", kOnA, "i", "14074000\n", {}},
        Case{"split freq on B is A's", kOnB, "get_split_freq VFOB", "7074000\n", {}},
        Case{"split mode on A is B's", kOnA, "x VFOA", "CWR\n500\n", {}},
        Case{"split mode on B is A's", kOnB, "get_split_mode", "PKTUSB\n500\n", {}},
        Case{"trn", {}, "get_trn", "OFF\n", {}}, Case{"powerstat", {}, "get_powerstat", "1\n", {}},
        Case{"chk_vfo", {}, "\\chk_vfo", "CHKVFO 0\n", {}},
        Case{"lock mode", {}, "\\get_lock_mode", "0\n", {}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Writes, CommandTable,
    ::testing::Values(
        Case{"decimal truncated", kOnA, "F 7074000.9", "RPRT 0\n", {{"freqA", 7074000}}},
        Case{"on B sets freqB", kOnB, "set_freq 7074000", "RPRT 0\n", {{"freqB", 7074000}}},
        Case{"exponent", kOnA, "F 1.4074e7", "RPRT 0\n", {{"freqA", 14074000}}},
        Case{"plus sign", kOnA, "F +7074000", "RPRT 0\n", {{"freqA", 7074000}}},
        Case{"hamlib decimals", kOnA, "F 14074000.500000", "RPRT 0\n", {{"freqA", 14074000}}},
        Case{"token A while on B",
             kOnB,
             "F VFOA 14074000.000000",
             "RPRT 0\n",
             {{"freqA", 14074000}}},
        Case{"token B while on A", kOnA, "F VFOB 7000000", "RPRT 0\n", {{"freqB", 7000000}}},
        Case{"token currVFO", kOnB, "F currVFO 7000000", "RPRT 0\n", {{"freqB", 7000000}}},
        Case{"freq missing", kOnA, "F", "RPRT -1\n", {}},
        Case{"freq token only", kOnA, "F VFOA", "RPRT -1\n", {}},
        Case{"freq not a number", kOnA, "F 7.0.1", "RPRT -1\n", {}},
        Case{"freq trailing junk", kOnA, "F 7074000Hz", "RPRT -1\n", {}},
        Case{"freq NaN", kOnA, "F nan", "RPRT -1\n", {}},
        Case{"freq infinite", kOnA, "F inf", "RPRT -1\n", {}},
        Case{"freq huge still an integer",
             kOnA,
             "F 1e300",
             "RPRT 0\n",
             {{"freqA", std::numeric_limits<int64_t>::max()}}},
        Case{"mode with passband", kOnA, "M PKTUSB 3000", "RPRT 0\n", {{"modeSet", "DATA-U"}}},
        Case{"mode lower case, passband 0", kOnA, "M cw 0", "RPRT 0\n", {{"modeSet", "CW-U"}}},
        Case{"mode passband -1", kOnA, "set_mode LSB -1", "RPRT 0\n", {{"modeSet", "LSB"}}},
        Case{"mode unknown is USB", kOnA, "M PKTAM 0", "RPRT 0\n", {{"modeSet", "USB"}}},
        Case{"mode token A", kOnB, "M VFOA USB 2400", "RPRT 0\n", {{"modeA", "USB"}}},
        Case{"mode token B", kOnA, "M VFOB RTTYR 500", "RPRT 0\n", {{"modeB", "RTTY-U"}}},
        Case{"mode token currVFO", kOnA, "M currVFO CWR 500", "RPRT 0\n", {{"modeSet", "CW-L"}}},
        Case{"mode missing", kOnA, "M", "RPRT -1\n", {}},
        Case{"mode token only", kOnA, "M VFOA", "RPRT -1\n", {}},
        Case{"vfo B", kOnA, "V VFOB", "RPRT 0\n", {{"vfo", 1}}},
        Case{"vfo Main", kOnB, "set_vfo Main", "RPRT 0\n", {{"vfo", 0}}},
        Case{"vfo lower-case b", kOnA, "V sub", "RPRT 0\n", {{"vfo", 1}}},
        Case{"vfo without argument", kOnA, "V", "RPRT 0\n", {}},
        // The names for the VFO in use leave it as it is; an unknown name is refused.
        Case{"vfo currVFO keeps B", kOnB, "V currVFO", "RPRT 0\n", {}},
        Case{"vfo TX keeps B", kOnB, "set_vfo TX", "RPRT 0\n", {}},
        Case{"vfo RX keeps B", kOnB, "V RX", "RPRT 0\n", {}},
        Case{"vfo unknown name", kOnA, "V VFOC", "RPRT -1\n", {}},
        Case{"vfo name with a b in it", kOnA, "V Bogus", "RPRT -1\n", {}},
        Case{"ptt on", {}, "T 1", "RPRT 0\n", {{"tx", 1}}},
        Case{"ptt data", {}, "set_ptt 3", "RPRT 0\n", {{"tx", 3}}},
        Case{"ptt token", {}, "T VFOA 1", "RPRT 0\n", {{"tx", 1}}},
        Case{"ptt not integer is 0", {{"tx", 1}}, "T 1.0", "RPRT 0\n", {{"tx", 0}}},
        Case{"ptt missing", {}, "T", "RPRT -1\n", {}},
        Case{"ptt token only", {}, "T VFOA", "RPRT -1\n", {}},
        Case{"split on", {}, "S 1 VFOB", "RPRT 0\n", {{"split", 1}}},
        Case{"split token", {}, "S VFOA 1 VFOB", "RPRT 0\n", {{"split", 1}}},
        Case{"split off", {{"split", true}}, "set_split_vfo 0 VFOA", "RPRT 0\n", {{"split", 0}}},
        Case{"split not integer is 0", {}, "S on", "RPRT 0\n", {{"split", 0}}},
        Case{"split without argument", {}, "S", "RPRT 0\n", {}},
        Case{"split freq on A", kOnA, "I VFOA 14075000.000000", "RPRT 0\n", {{"freqB", 14075000}}},
        Case{"split freq on B", kOnB, "set_split_freq 7075000", "RPRT 0\n", {{"freqA", 7075000}}},
        Case{"split freq missing", kOnA, "I VFOA", "RPRT -1\n", {}},
        Case{"split mode on A", kOnA, "X VFOA PKTUSB 3000", "RPRT 0\n", {{"modeB", "DATA-U"}}},
        Case{"split mode on B", kOnB, "set_split_mode CW -1", "RPRT 0\n", {{"modeA", "CW-U"}}},
        Case{"split mode missing", kOnA, "X", "RPRT -1\n", {}},
        Case{"powerstat set", {}, "set_powerstat 0", "RPRT 0\n", {}},
        Case{"lock mode set", {}, "\\set_lock_mode 1", "RPRT 0\n", {}}),
    caseName);

// Levels and functions in Hamlib's units: reals 0..1 of the radio's range, dB, Hz, WPM.
const StateMap kLevels{
    {"power", 50},     {"af", 128},      {"rf", 255},     {"sql", 10},       {"mic", 50},
    {"procLevel", 30}, {"keySpeed", 22}, {"dnrLevel", 5}, {"nbLevel", 3},    {"voxGain", 40},
    {"monLevel", 60},  {"sDb", -6},      {"swr", 1.5},    {"mAlc", 32},      {"poW", 48},
    {"preamp", 1},     {"att", 2},       {"agc", 2},      {"keyPitch", 600}, {"notchFreq", 1500},
    {"shift", -100},   {"tx", 0},        {"nb", true},    {"dnr", 1},        {"tuner", false}};
StateMap onAir() {
    StateMap st = kLevels;
    // The transmit meters give their stored readings once tx is 1. With this state swr reads 1.5,
    // and mAlc 32 reads 0.5; with kLevels the same values are passed over and the replies are 1
    // and 0.
    st["tx"] = 1;
    return st;
}

// Stored values are scaled to Hamlib's units and back, each with its own full scale: power 50 of
// 100 reads 0.500000, af 128 of 255 reads 0.501961, dnrLevel 5 of 15 reads 0.333333 and nbLevel 3
// of 10 reads 0.300000. Setting rounds to the nearest step, so 0.054 gives power 5, and AF 0.5,
// which is 127.5, gives 128. preamp and att are positions in a dB list: preamp 1 reads 10, a
// position off the list reads 0, and a dB value off the list is refused. The settable list leaves
// out the six meter names.
INSTANTIATE_TEST_SUITE_P(
    Levels, CommandTable,
    ::testing::Values(
        Case{"power", kLevels, "l RFPOWER", "0.500000\n", {}},
        Case{"af", kLevels, "get_level AF", "0.501961\n", {}},
        Case{"rf", kLevels, "l RF", "1.000000\n", {}},
        Case{"squelch", kLevels, "l SQL", "0.100000\n", {}},
        Case{"mic", kLevels, "l MICGAIN", "0.500000\n", {}},
        Case{"compressor", kLevels, "l COMP", "0.300000\n", {}},
        Case{"keyer speed", kLevels, "l KEYSPD", "22\n", {}},
        Case{"noise reduction", kLevels, "l NR", "0.333333\n", {}},
        Case{"noise blanker", kLevels, "l NB", "0.300000\n", {}},
        Case{"vox gain", kLevels, "l VOXGAIN", "0.400000\n", {}},
        Case{"monitor", kLevels, "l MONITOR_GAIN", "0.600000\n", {}},
        Case{"strength", kLevels, "l STRENGTH", "-6\n", {}},
        Case{"raw strength", kLevels, "l RAWSTR", "112\n", {}},
        Case{"preamp dB", kLevels, "l PREAMP", "10\n", {}},
        Case{"attenuator dB", kLevels, "l ATT", "12\n", {}},
        Case{"preamp off the list", {{"preamp", 7}}, "l PREAMP", "0\n", {}},
        Case{"agc mid", kLevels, "l AGC", "5\n", {}},
        Case{"pitch", kLevels, "l CWPITCH", "600\n", {}},
        Case{"notch", kLevels, "l NOTCHF", "1500\n", {}},
        Case{"shift", kLevels, "l IF", "-100\n", {}},
        Case{"with vfo token", kLevels, "l VFOA AF", "0.501961\n", {}},
        // transmit meters read what the radio reads in receive, not their last reading
        Case{"swr in receive", kLevels, "l SWR", "1.000000\n", {}},
        Case{"swr on the air", onAir(), "l SWR", "1.500000\n", {}},
        Case{"alc on the air", onAir(), "l ALC", "0.500000\n", {}},
        Case{"alc in receive", kLevels, "l ALC", "0.000000\n", {}},
        Case{"power meter", onAir(), "l RFPOWER_METER", "0.480000\n", {}},
        Case{"power meter in receive", kLevels, "l RFPOWER_METER", "0.000000\n", {}},
        Case{"power meter watts", onAir(), "l RFPOWER_METER_WATTS", "48.000000\n", {}},
        Case{"no radio", {}, "l RFPOWER", "0.000000\n", {}},
        Case{"unknown level", kLevels, "l BALANCE", "RPRT -1\n", {}},
        Case{"level missing", kLevels, "l", "RPRT -1\n", {}},
        Case{"set power", kLevels, "L RFPOWER 0.35", "RPRT 0\n", {{"power", 35}}},
        Case{"set power rounds", kLevels, "set_level RFPOWER 0.054", "RPRT 0\n", {{"power", 5}}},
        Case{"set af", kLevels, "L AF 0.5", "RPRT 0\n", {{"af", 128}}},
        Case{"set keyer speed", kLevels, "L KEYSPD 30", "RPRT 0\n", {{"keySpeed", 30}}},
        Case{"set nb", kLevels, "L NB 0.3", "RPRT 0\n", {{"nbLevel", 3}}},
        Case{"set nr", kLevels, "L NR 1.000000", "RPRT 0\n", {{"dnrLevel", 15}}},
        Case{"set preamp", kLevels, "L PREAMP 20", "RPRT 0\n", {{"preamp", 2}}},
        Case{"set attenuator off", kLevels, "L ATT 0", "RPRT 0\n", {{"att", 0}}},
        Case{"set preamp off the list", kLevels, "L PREAMP 15", "RPRT -1\n", {}},
        Case{"set agc auto", kLevels, "L AGC 6", "RPRT 0\n", {{"agc", 4}}},
        Case{"set shift", kLevels, "L IF -200", "RPRT 0\n", {{"shift", -200}}},
        Case{"set with vfo token", kLevels, "L VFOA MICGAIN 0.25", "RPRT 0\n", {{"mic", 25}}},
        Case{"set a meter", kLevels, "L STRENGTH 3", "RPRT -11\n", {}},
        Case{"set unknown", kLevels, "L BALANCE 1", "RPRT -11\n", {}},
        Case{"set without value", kLevels, "L RFPOWER", "RPRT -1\n", {}},
        Case{"set not a number", kLevels, "L RFPOWER half", "RPRT -1\n", {}},
        Case{"list",
             kLevels,
             "l ?",
             "PREAMP ATT AF RF SQL IF NR CWPITCH RFPOWER MICGAIN KEYSPD NOTCHF COMP AGC VOXGAIN "
             "RAWSTR SWR ALC STRENGTH RFPOWER_METER MONITOR_GAIN NB RFPOWER_METER_WATTS \n",
             {}},
        Case{"list settable",
             kLevels,
             "L ?",
             "PREAMP ATT AF RF SQL IF NR CWPITCH RFPOWER MICGAIN KEYSPD NOTCHF COMP AGC VOXGAIN "
             "MONITOR_GAIN NB \n",
             {}}),
    caseName);

// A function reads 1 whether the state holds true or the number 1 that a set command stored, and a
// key never read counts as off. Setting takes a number and stores just 0 or 1, so MON 5 sets
// monitor to 1; a word such as on is refused with -1. An unknown name gives -1 when read and -11
// when set, the same split as for levels. The space before the line feed in the list is part of
// the reply.
INSTANTIATE_TEST_SUITE_P(
    Functions, CommandTable,
    ::testing::Values(
        Case{"nb from the radio", kLevels, "u NB", "1\n", {}},
        Case{"nr just set", kLevels, "get_func NR", "1\n", {}},
        Case{"tuner off", kLevels, "u TUNER", "0\n", {}},
        Case{"never read", kLevels, "u ANF", "0\n", {}},
        Case{"unknown", kLevels, "u TONE", "RPRT -1\n", {}},
        Case{"set nb", kLevels, "U NB 0", "RPRT 0\n", {{"nb", 0}}},
        Case{"set tuner", kLevels, "set_func TUNER 1", "RPRT 0\n", {{"tuner", 1}}},
        Case{"any number is on", kLevels, "U MON 5", "RPRT 0\n", {{"monitor", 1}}},
        Case{"set with vfo token", kLevels, "U VFOA LOCK 1", "RPRT 0\n", {{"lock", 1}}},
        Case{"set not a number", kLevels, "U NB on", "RPRT -1\n", {}},
        Case{"set unknown", kLevels, "U TSQL 1", "RPRT -11\n", {}},
        Case{"list", kLevels, "u ?", "NB COMP VOX FBKIN ANF NR APF MON MN LOCK TUNER \n", {}}),
    caseName);

// Answered as rigctld 4.5 answers them, plain and in the extended form.
INSTANTIATE_TEST_SUITE_P(
    VfoInfo, CommandTable,
    ::testing::Values(
        Case{"info A", kOnB, "\\get_vfo_info VFOA", "7074000\nPKTUSB\n500\n0\n0\n", {}},
        Case{"info B", kOnA, "get_vfo_info VFOB", "14074000\nCWR\n500\n0\n0\n", {}},
        Case{"info in use", kOnB, "\\get_vfo_info currVFO", "14074000\nCWR\n500\n0\n0\n", {}},
        Case{"info split",
             {{"split", true}, {"freqA", 5}},
             "\\get_vfo_info Main",
             "5\nUSB\n2400\n1\n0\n",
             {}},
        Case{"info extended",
             kOnA,
             "+\\get_vfo_info VFOA",
             "get_vfo_info: VFOA\nFreq: 7074000\nMode: PKTUSB\nWidth: 500\nSplit: 0\nSatMode: "
             "0\nRPRT 0\n",
             {}},
        Case{"info question", kOnA, "\\get_vfo_info ?", "VFOA VFOB\n", {}},
        Case{"info without vfo", kOnA, "\\get_vfo_info", "RPRT -1\n", {}},
        Case{"info unknown vfo", kOnA, "\\get_vfo_info VFOC", "RPRT -1\n", {}},
        Case{"list", kOnA, "\\get_vfo_list", "VFOA VFOB\n", {}},
        Case{"list extended",
             kOnA,
             "+\\get_vfo_list",
             "get_vfo_list:\nVFOs: VFOA VFOB\nRPRT 0\n",
             {}},
        Case{"lone plus", kOnA, "+", "RPRT -11\n", {}}),
    caseName);

// Names are matched by exact case, and one leading backslash is dropped, so a line with two of
// them is unknown. The plus prefix is refused for get_freq although get_vfo_info takes it. A line
// with nothing after the backslash is not an error: it gets an empty reply and does not quit.
INSTANTIATE_TEST_SUITE_P(
    Unknown, CommandTable,
    ::testing::Values(Case{"capitals", kOnA, "GET_FREQ", "RPRT -11\n", {}},
                      Case{"extended response prefix", kOnA, "+\\get_freq", "RPRT -11\n", {}},
                      Case{"two backslashes", kOnA, "\\\\f", "RPRT -11\n", {}},
                      Case{"short name of a long-only command", kOnA, "Q", "RPRT -11\n", {}},
                      Case{"binary", kOnA, "\x01\xff\x7f", "RPRT -11\n", {}},
                      Case{"lone backslash", kOnA, "\\", "", {}},
                      Case{"backslash then space", kOnA, "\\  ", "", {}}),
    caseName);

TEST(Commands, QuitEndsWithoutReply) {
    for (const char* line : {"q", "quit", "\\quit", "q now"}) {
        test::FakeRig rig;
        Reply r = handle(rig, line);
        EXPECT_TRUE(r.quit) << line;
        EXPECT_EQ(r.text, "") << line;
    }
}

// Hamlib's network model reads the masks by bit; the peers test checks the names it makes of
// them.
TEST(Commands, CapabilityBlockIsExact) {
    // Hamlib reads this block line by line and by position, so a line added or dropped shifts the
    // meaning of those after it. The text is compared whole, which fixes the order of the lines
    // and the spacing within them.
    const std::string expected =
        "0\n2\n1\n"
        "30000 56000000 0xffffffff -1 -1 0x3 0x0\n0 0 0 0 0 0 0\n"
        "1800000 54000000 0xffffffff 5000 100000 0x3 0x0\n0 0 0 0 0 0 0\n"
        "0xffffffff 1\n0 0\n"
        "0xffffffff 2700\n0xffffffff 500\n0 0\n"
        "0\n0\n0\n0\n10 20\n6 12 18\n"
        "0x40013b8e\n0x40013b8e\n0xe17423f97b\n0x600023f97b\n0x0\n0x0\n";
    for (const char* line : {"\\dump_state", "dump_state", "1"}) {
        test::FakeRig rig;
        Reply r = handle(rig, line);
        EXPECT_EQ(r.text, expected) << line;
        EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 24);
    }
}

// Random lines from the protocol's own words and odd numbers: every reply is whole, and only
// the keys of the table are ever set, with integer numbers.
TEST(Commands, RandomLinesStayWithinTheTable) {
    // Commands are mixed with VFO names, modes, stray signs and numbers at the edge of what a type
    // can hold. 9223372036854775808 is one more than the largest int64_t, 18446744073709551616 one
    // more than the largest uint64_t, -1e19 lies below the smallest int64_t, and 1e400 is too
    // large for a double. The empty word makes two separators meet, and \xff is not ASCII.
    const char* words[] = {"l",       "L",
                           "u",       "U",
                           "RFPOWER", "PREAMP",
                           "NB",      "STRENGTH",
                           "0.5",     "?",
                           "f",       "F",
                           "m",       "M",
                           "v",       "V",
                           "t",       "T",
                           "s",       "S",
                           "i",       "I",
                           "x",       "X",
                           "q",       "\\dump_state",
                           "VFOA",    "VFOB",
                           "currVFO", "Sub",
                           "TX",      "PKTUSB",
                           "cw",      "1e400",
                           "-0",      "nan",
                           "-1e19",   "9223372036854775808",
                           "0x10",    "14074000.5",
                           "+",       "\xff",
                           "",        "\\",
                           "-",       "1.",
                           ".5e1",    "18446744073709551616"};
    // These are the keys the words above can reach: L with RFPOWER, PREAMP or NB leads to power,
    // preamp and nbLevel, and U with NB to nb. STRENGTH adds none, since a meter cannot be set. A
    // new settable word above needs its key here too.
    const std::set<std::string> keys{"freqA", "freqB", "modeA", "modeB",  "modeSet", "vfo",
                                     "tx",    "split", "power", "preamp", "nbLevel", "nb"};
    // The fixed seed gives the same lines on each run of a build, so a failure can be repeated.
    std::mt19937 gen(42);
    // One rig takes all the lines, so the settings pile up in it and are checked together after
    // the loop.
    test::FakeRig rig(kOnB);
    for (int n = 0; n < 20000; ++n) {
        std::string line;
        int count = 1 + static_cast<int>(gen() % 5);
        for (int w = 0; w < count; ++w)
            line += std::string(words[gen() % std::size(words)]) + (gen() % 2 ? " " : "\t");
        Reply r = handle(rig, line);
        if (r.quit) {
            EXPECT_TRUE(r.text.empty());
            continue;
        }
        // No reply at all is allowed, as for a lone backslash, but a reply once begun has to end
        // its line.
        if (!r.text.empty()) {
            EXPECT_EQ(r.text.back(), '\n') << line;
        }
    }
    for (const auto& [key, value] : rig.sets()) {
        EXPECT_TRUE(keys.count(key)) << key;
        // Covers modeA, modeB and modeSet, which carry the radio's mode names as text. The other
        // keys need an integer type; a real 1.0 would fail even though it equals 1 as a number.
        if (key.starts_with("mode"))
            EXPECT_TRUE(value.is_string()) << key;
        else
            EXPECT_TRUE(value.is_number_integer()) << key << "=" << value;
    }
}

TEST(Modes, StateToHamlib) {
    struct Row {
        Json radio;
        const char* name;
        int passband;
    };
    // Names are matched by exact case, so cw-u is unknown and falls back to USB with 2400, like
    // null and true. AM-N and FM-N give the same name and passband as AM and FM, so the narrow
    // form is lost on the way out and cannot come back through fromHamlib. DATA-FM-N has no such
    // pairing and takes the fallback, while DATA-FM becomes PKTFM.
    const Row rows[] = {
        {"LSB", "LSB", 2400},       {"USB", "USB", 2400},       {"CW-U", "CW", 500},
        {"CW-L", "CWR", 500},       {"AM", "AM", 6000},         {"AM-N", "AM", 6000},
        {"FM", "FM", 12000},        {"FM-N", "FM", 12000},      {"RTTY-L", "RTTY", 500},
        {"RTTY-U", "RTTYR", 500},   {"DATA-L", "PKTLSB", 500},  {"DATA-U", "PKTUSB", 500},
        {"DATA-FM", "PKTFM", 2400}, {"DATA-FM-N", "USB", 2400}, {"PSK", "USB", 2400},
        {"cw-u", "USB", 2400},      {Json(), "USB", 2400},      {true, "USB", 2400},
    };
    for (const auto& r : rows) {
        HamlibMode m = toHamlib(r.radio);
        EXPECT_EQ(m.name, r.name) << r.radio;
        EXPECT_EQ(m.passband, r.passband) << r.radio;
    }
}

TEST(Modes, HamlibToState) {
    // Here case does not matter: pktusb gives DATA-U. CW pairs with CW-U but RTTY with RTTY-L, and
    // the R forms take the other sideband; toHamlib uses the same pairs, and the two tables have
    // to agree. Several names may share a result, as DIGU, PKTUSB and DATA-U do. Unknown and empty
    // names become USB, WFM and AMN among them, which is why M PKTAM 0 succeeds in the Writes
    // table.
    const std::pair<const char*, const char*> rows[] = {
        {"AM", "AM"},         {"CW", "CW-U"},       {"FM", "FM"},         {"CWR", "CW-L"},
        {"LSB", "LSB"},       {"DIGL", "DATA-L"},   {"DIGU", "DATA-U"},   {"RTTY", "RTTY-L"},
        {"PKTFM", "DATA-FM"}, {"RTTYR", "RTTY-U"},  {"PKTLSB", "DATA-L"}, {"PKTUSB", "DATA-U"},
        {"DATA-L", "DATA-L"}, {"DATA-U", "DATA-U"}, {"USB", "USB"},       {"pktusb", "DATA-U"},
        {"WFM", "USB"},       {"", "USB"},          {"AMN", "USB"},
    };
    for (const auto& [hamlib, radio] : rows) EXPECT_EQ(fromHamlib(hamlib), radio) << hamlib;
}

}  // namespace
}  // namespace tav::rigctl

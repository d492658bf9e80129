/*
 * Pins down the exact CAT text made from JSON values, with no port or engine involved. The
 * conversion helpers come first, since their rounding and defaults show up again in the command
 * rows. encodeSet and encodeAct then run through tables of inputs and expected strings, where a
 * null string means refused, which differs from accepted with an empty command.
 */
#include "cat/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tav {
namespace {

using J = Json;

// Halves round away from zero, so -2.5 gives -3. A string counts only when all of it is an
// integer: "4.5" gives 0, not 4. Numbers that are too large stop at the maximum, so the largest
// unsigned value does not wrap to -1.
TEST(IntOf, ReadsEveryKindOfValue) {
    struct {
        J v;
        long long want;
    } cases[] = {{J(2.5), 3},
                 {J(-2.5), -3},
                 {J(2.4999), 2},
                 {J(7), 7},
                 {J(-7), -7},
                 {J(7u), 7},
                 {J(true), 1},
                 {J(false), 0},
                 {J("42"), 42},
                 {J("-3"), -3},
                 {J("4.5"), 0},
                 {J("abc"), 0},
                 {J(nullptr), 0},
                 {J::array({1}), 0},
                 {J(std::nan("")), 0},
                 {J(1e300), std::numeric_limits<long long>::max()},
                 {J(18446744073709551615ull), std::numeric_limits<long long>::max()}};
    for (auto& c : cases) EXPECT_EQ(intOf(c.v), c.want) << c.v.dump();
}

// The number is compared with zero unrounded, so 0.1 is true although intOf would make it 0.
// Strings are false whatever they say, which is why "split" with "1" encodes as "ST0;" below.
TEST(BoolOf, OnlyNonZeroNumbersAndTrue) {
    struct {
        J v;
        bool want;
    } cases[] = {{J(0.0), false},    {J(0.1), true},      {J(std::nan("")), true}, {J(0), false},
                 {J(-1), true},      {J(true), true},     {J(false), false},       {J("1"), false},
                 {J("true"), false}, {J(nullptr), false}, {J::object(), false}};
    for (auto& c : cases) EXPECT_EQ(boolOf(c.v), c.want) << c.v.dump();
}

// A semicolon ends a CAT command, so one left in the text would cut the memory write short and
// send the rest as another command. Non-ASCII bytes are dropped, not replaced: both bytes of "é"
// go.
TEST(CwText, CleansForTheKeyerMemory) {
    EXPECT_EQ(cwText(" cq de test; 73 "), "CQ DE TEST 73");
    EXPECT_EQ(cwText("café"), "CAF");
    EXPECT_EQ(cwText("a\tb\x01"), "AB");
    EXPECT_EQ(cwText(std::string(80, 'e')), std::string(50, 'E'));
    EXPECT_EQ(cwText("   "), "");
    EXPECT_EQ(cwText(";;;"), "");
}

struct SetCase {
    const char* key;
    J value;
    const char* want;  // nullptr: refused
    SetContext ctx = {};
    // GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown
    // as raw bytes.
    friend void PrintTo(const SetCase& c, std::ostream* os) {
        *os << c.key << " " << c.value.dump();
    }
};

class SetEncoding : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetEncoding, Command) {
    const SetCase& c = GetParam();
    auto got = encodeSet(c.key, c.value, c.ctx);
    if (!c.want) {
        // The message may dereference got because it is evaluated only when the expectation fails,
        // when a value is there.
        EXPECT_FALSE(got.has_value()) << c.key << " " << c.value.dump() << " gave " << got->cmd;
        return;
    }
    ASSERT_TRUE(got.has_value()) << c.key << " " << c.value.dump();
    EXPECT_EQ(got->cmd, c.want) << c.key << " " << c.value.dump();
}

// With this context a width index of 30 stops at 23 on either side; with the default one it stops
// at 21.
const SetContext kUsbSet{true, true, false, false};
// One CF command carries both the receive and the transmit clarifier flags, so changing one must
// repeat the other's present state: clarTx switched on while receive is on gives "CF00011000;",
// with both digits set.
const SetContext kClarRx{false, false, true, false};
const SetContext kClarTx{false, false, false, true};

// Out-of-range numbers are clamped, not refused, and stepped values are cut toward zero: a shift
// of 130 becomes 120, and -15 becomes 0 with the on digit cleared. Some codes count from an
// offset: a keyPitch of 600 is (600 - 300) / 10 = 30. The extreme long long rows check that such
// arithmetic does not overflow. A menu key needs exactly four digits after the "m", and its value
// must be a string: the number 2 leaves only the read-back query.
INSTANTIATE_TEST_SUITE_P(
    Rows, SetEncoding,
    ::testing::Values(
        SetCase{"freqA", J(14074000.0), "FA014074000;"}, SetCase{"freqA", J(100), "FA000030000;"},
        SetCase{"freqA", J(1e9), "FA056000000;"}, SetCase{"freqA", J("7074000"), "FA007074000;"},
        SetCase{"freqB", J(7074000.4), "FB007074000;"}, SetCase{"vfo", J(1.0), "VS1;IF;OI;"},
        SetCase{"vfo", J(5), "VS1;IF;OI;"}, SetCase{"tx", J(true), "TX1;"},
        SetCase{"tx", J(2), "TX1;"}, SetCase{"tx", J(-1), "TX0;"}, SetCase{"split", J(1.0), "ST1;"},
        SetCase{"split", J("1"), "ST0;"}, SetCase{"modeA", J("USB"), "MD02;SH0;NA0;"},
        SetCase{"modeA", J("usb"), nullptr}, SetCase{"modeA", J(2), nullptr},
        SetCase{"modeB", J("DATA-FM-N"), "MD1F;SH1;NA1;OI;"},
        SetCase{"modeSet", J("CW-U"), "MD03;SH0;NA0;"}, SetCase{"modeSet", J("XX"), nullptr},
        SetCase{"narrow", J(true), "NA01;SH0;"}, SetCase{"widthIdx", J(30), "SH0023;", kUsbSet},
        SetCase{"widthIdx", J(30), "SH0021;"}, SetCase{"widthIdx", J(0), "SH0001;", kUsbSet},
        SetCase{"widthIdx", J(-4.0), "SH0001;"}, SetCase{"widthIdx", J(9.0), "SH0009;"},
        SetCase{"widthIdxB", J(30), "SH1023;", kUsbSet}, SetCase{"widthIdxB", J(30), "SH1021;"},
        SetCase{"shift", J(130), "IS01+0120;"}, SetCase{"shift", J(-15), "IS00+0000;"},
        SetCase{"shift", J(-2000), "IS01-1200;"}, SetCase{"shift", J(-30), "IS01-0020;"},
        SetCase{"af", J(300), "AG0255;"}, SetCase{"af", J(-5), "AG0000;"},
        SetCase{"rf", J(128.0), "RG0128;"}, SetCase{"sql", J(101), "SQ0100;"},
        SetCase{"nb", J(1), "NB01;"}, SetCase{"nbLevel", J(11), "NL0010;"},
        SetCase{"dnr", J(0.0), "NR00;"}, SetCase{"dnrLevel", J(0), "RL001;"},
        SetCase{"dnrLevel", J(16), "RL015;"}, SetCase{"dnf", J(true), "BC01;"},
        SetCase{"notch", J(true), "BP00001;"}, SetCase{"notchFreq", J(5), "BP01001;"},
        SetCase{"notchFreq", J(1505), "BP01150;"}, SetCase{"notchFreq", J(99999), "BP01320;"},
        SetCase{"contour", J(true), "CO000001;"}, SetCase{"contourFreq", J(5), "CO010010;"},
        SetCase{"contourFreq", J(4000), "CO013200;"}, SetCase{"apf", J(false), "CO020000;"},
        SetCase{"apfFreq", J(-250), "CO030000;"}, SetCase{"apfFreq", J(0), "CO030025;"},
        SetCase{"apfFreq", J(999), "CO030050;"},
        SetCase{"apfFreq", J(std::numeric_limits<long long>::max()), "CO030050;"},
        SetCase{"preamp", J(3), "PA02;"}, SetCase{"att", J(3), "RA03;"},
        SetCase{"agc", J(9), "GT04;"}, SetCase{"power", J(2), "PC005;"},
        SetCase{"power", J(150), "PC100;"}, SetCase{"mic", J(50), "MG050;"},
        SetCase{"proc", J(true), "PR01;"}, SetCase{"procLevel", J(100), "PL100;"},
        SetCase{"procLevel", J(0), "PL001;"}, SetCase{"vox", J(true), "VX1;"},
        SetCase{"voxGain", J(55), "VG055;"}, SetCase{"voxDelay", J(1234), "VD1230;"},
        SetCase{"voxDelay", J(5), "VD0030;"}, SetCase{"monitor", J(true), "ML0001;"},
        SetCase{"monLevel", J(70), "ML1070;"}, SetCase{"tuner", J(true), "AC001;"},
        SetCase{"keySpeed", J(2), "KS004;"}, SetCase{"keyPitch", J(600), "KP30;"},
        SetCase{"keyPitch", J(100), "KP00;"}, SetCase{"keyPitch", J(2000), "KP75;"},
        SetCase{"keyPitch", J(std::numeric_limits<long long>::min()), "KP00;"},
        SetCase{"breakIn", J(true), "BI1;"}, SetCase{"bkDelay", J(10), "SD0030;"},
        SetCase{"keyer", J(false), "KR0;"}, SetCase{"lock", J(true), "LK1;"},
        SetCase{"clarTx", J(true), "CF00011000;", kClarRx},
        SetCase{"clarRx", J(true), "CF00011000;", kClarTx},
        SetCase{"clarRx", J(false), "CF00000000;"}, SetCase{"clarOffset", J(-120), "CF001-0120;"},
        SetCase{"clarOffset", J(0), "CF001+0000;"}, SetCase{"clarOffset", J(20000), "CF001+9999;"},
        SetCase{"scopeSpan", J(12), "SS0590000;"}, SetCase{"scopeSpan", J(3.0), "SS0530000;"},
        SetCase{"modSrc", J("3"), "EX0101143;"}, SetCase{"modSrc", J(0), "EX0101140;"},
        SetCase{"modSrc", J("9"), "EX0101143;"}, SetCase{"scopeCtr", J("1"), "EX0402021;EX040202;"},
        SetCase{"scopeCtr", J(-4), "EX0402020;EX040202;"},
        SetCase{"m0301", J("2"), "EX03012;EX0301;"}, SetCase{"m0301", J(2), "EX0301;EX0301;"},
        SetCase{"m03x1", J("2"), nullptr}, SetCase{"m03011", J("2"), nullptr},
        SetCase{"nosuch", J(1), nullptr}, SetCase{"scopeLevel", J(1), nullptr}));

struct ActCase {
    const char* name;
    J args;
    const char* want;  // nullptr: refused
    friend void PrintTo(const ActCase& c, std::ostream* os) {
        *os << c.name << " " << c.args.dump();
    }
};

class ActEncoding : public ::testing::TestWithParam<ActCase> {};

TEST_P(ActEncoding, Command) {
    const ActCase& c = GetParam();
    auto got = encodeAct(c.name, c.args);
    if (!c.want) {
        EXPECT_FALSE(got.has_value()) << c.name << " " << c.args.dump();
        return;
    }
    ASSERT_TRUE(got.has_value()) << c.name << " " << c.args.dump();
    EXPECT_FALSE(got->powerOn);
    EXPECT_EQ(got->cmd, c.want) << c.name << " " << c.args.dump();
}

// An unknown or non-string band is refused, while cwSend without text is accepted with nothing to
// send. cwWrite without text also sends nothing, but text that cleans to nothing still sends
// "KM2;". cwSend stores its text in memory 5 and then plays it, so it overwrites that memory.
// menuRead skips list items that are not exactly four digits: "0301,12,0402" reads two menus.
INSTANTIATE_TEST_SUITE_P(
    Rows, ActEncoding,
    ::testing::Values(
        ActCase{"swap", J::object(), "SV;IF;OI;"}, ActCase{"aToB", J::object(), "AB;OI;"},
        ActCase{"bToA", J(nullptr), "BA;IF;"}, ActCase{"tune", J::object(), "AC003;"},
        ActCase{"band", J{{"c", "20"}}, "BS05;FA;MD0;SH0;NA0;"},
        ActCase{"band", J{{"c", "GEN"}}, "BS11;FA;MD0;SH0;NA0;"},
        ActCase{"band", J{{"c", "60"}}, nullptr}, ActCase{"band", J{{"c", 20}}, nullptr},
        ActCase{"band", J::object(), nullptr}, ActCase{"bandUp", J::object(), "BU0;FA;"},
        ActCase{"bandDown", J::object(), "BD0;FA;"}, ActCase{"zeroIn", J::object(), "ZI;"},
        ActCase{"clarClear", J::object(), "CF001+0000;"}, ActCase{"cwPlay", J::object(), "KY00;"},
        ActCase{"cwPlay", J{{"n", 3.0}}, "KY03;"}, ActCase{"cwPlay", J{{"n", 10}}, "KY010;"},
        ActCase{"cwStop", J::object(), "KY00;"}, ActCase{"scopeCtrRead", J::object(), "EX040202;"},
        ActCase{"scuLanOn", J::object(), "EX0303011;"},
        ActCase{"cwRead", J::object(), "KM1;KM2;KM3;KM4;KM5;"},
        ActCase{"cwWrite", J{{"n", 2}, {"text", " cq de f4xyz; "}}, "KM2CQ DE F4XYZ;"},
        ActCase{"cwWrite", J{{"n", 2}, {"text", "é"}}, "KM2;"}, ActCase{"cwWrite", J{{"n", 2}}, ""},
        ActCase{"cwSend", J{{"text", "tu 73"}}, "KM5TU 73;KY05;"},
        ActCase{"cwSend", J{{"text", "  "}}, ""},
        ActCase{"cwSend", J{{"text", 599}}, "KM5599;KY05;"},
        ActCase{"cwSend", J{{"text", 5.5}}, "KM55.5;KY05;"}, ActCase{"cwSend", J::object(), ""},
        ActCase{"voicePlay", J{{"n", 1}}, "PB01;"}, ActCase{"voiceStop", J::object(), "PB00;"},
        ActCase{"menuRead", J{{"nums", "0301,12,0402"}}, "EX0301;EX0402;"},
        ActCase{"menuRead", J{{"nums", " 0301"}}, ""}, ActCase{"menuRead", J{{"nums", 301}}, ""},
        ActCase{"powerOff", J::object(), "PS0;"}, ActCase{"reboot", J::object(), nullptr},
        ActCase{"", J::object(), nullptr}));

// Power-on cannot be one string, because the engine writes a lone ";" to wake the radio and sends
// "PS1;" over a second later. The encoder therefore returns only a flag and leaves the text empty.
TEST(ActEncoding, PowerOnGoesStraightToThePort) {
    auto got = encodeAct("powerOn", J::object());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->powerOn);
    EXPECT_TRUE(got->cmd.empty());
}

}  // namespace
}  // namespace tav

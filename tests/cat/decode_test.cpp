/*
 * Checks how one reply line from the radio, already stripped of its ";", turns into named state
 * entries. decodeReply gets the line and a view of both VFOs, and each table row lists the
 * complete set of entries expected, so a stray entry fails as surely as a missing one. The number
 * parser and the calibration interpolation are then tested directly at their limits.
 */
#include "cat/decode.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

struct DecodeCase {
    const char* line;
    StateMap want;  // empty: the line sets nothing
    // Matters for a width reply of zero, which stands for the default width and so depends on
    // mode, narrow setting and side: "SH0000" gives 13 in USB and 17 in CW-U, while "SH1000" gives
    // 14 and 16. An explicit index such as "SH0012" is 12 in both modes.
    VfoView vfo = {};
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.line; }
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, DecodesExactlyTheseEntries) {
    const DecodeCase& c = GetParam();
    StateMap got = decodeReply(c.line, c.vfo);
    // The loop below looks only for wanted entries, so this size check is what catches extra ones.
    // For a row that expects nothing it is the whole test.
    ASSERT_EQ(got.size(), c.want.size()) << c.line << " gave " << Json(got).dump();
    for (auto& [k, v] : c.want) {
        // Checked before got[k] is used, since indexing a standard map would create the missing
        // entry.
        ASSERT_TRUE(got.contains(k)) << c.line << " lacks " << k;
        EXPECT_TRUE(sameValue(got[k], v))
            << c.line << ": " << k << " = " << got[k].dump() << " (" << got[k].type_name()
            << "), want " << v.dump() << " (" << v.type_name() << ")";
    }
}

using J = Json;
const VfoView kUsb{"USB", false, "USB", false};
const VfoView kCw{"CW-U", false, "CW-U", false};

// In IF and OI replies the mode is the character at index 21, so a line of 21 characters is too
// short and sets nothing. Frequency and mode are decoded separately: a bad digit in one still lets
// the other through. Scaled values are converted back, as in "KP30", which is 300 + 30 * 10 = 600.
// Malformed numbers are not treated alike: "SM0abc" sets nothing, but "RM4xyz000" gives 0.
// "EX010114" plus one character is modSrc; without that character it is menu 0101 with the value
// "14".
INSTANTIATE_TEST_SUITE_P(
    Replies, DecodeTable,
    ::testing::Values(
        DecodeCase{"FA014074000", {{"freqA", J(14074000)}}}, DecodeCase{"FA", {}},
        DecodeCase{"FAxyz", {}}, DecodeCase{"FB007074000", {{"freqB", J(7074000)}}},
        DecodeCase{"IF001014074000+00000020000", {{"freqA", J(14074000)}, {"modeA", J("USB")}}},
        DecodeCase{"IF001014074000+000000", {}},  // 21 characters
        DecodeCase{"IF001014x74000+00000020000", {{"modeA", J("USB")}}},
        DecodeCase{"IF001014074000+000000Z0000", {{"freqA", J(14074000)}}},
        DecodeCase{"OI001007074000+000000C0000", {{"freqB", J(7074000)}, {"modeB", J("DATA-U")}}},
        DecodeCase{"MD03", {{"modeA", J("CW-U")}}}, DecodeCase{"MD0Z", {}}, DecodeCase{"MD0", {}},
        DecodeCase{"MD12", {{"modeB", J("USB")}}}, DecodeCase{"VS1", {{"vfo", J(1)}}},
        DecodeCase{"VS0", {{"vfo", J(0)}}}, DecodeCase{"VSx", {{"vfo", J(0)}}},
        DecodeCase{"VS", {}}, DecodeCase{"SM0000", {{"sDb", J(-54.0)}}},
        DecodeCase{"SM0130", {{"sDb", J(0.0)}}}, DecodeCase{"SM0140", {{"sDb", J(5.0)}}},
        DecodeCase{"SM0255", {{"sDb", J(60.0)}}}, DecodeCase{"SM0999", {{"sDb", J(60.0)}}},
        DecodeCase{"SM0abc", {}}, DecodeCase{"RM6089000", {{"swr", J(2.0)}}},
        DecodeCase{"RM5200000", {{"poW", J(70.0)}}}, DecodeCase{"RM3128000", {{"compDb", J(15.0)}}},
        DecodeCase{"RM7100000", {{"idA", J(9.8)}}}, DecodeCase{"RM4200000", {{"mAlc", J(200)}}},
        DecodeCase{"RM4xyz000", {{"mAlc", J(0)}}}, DecodeCase{"RM1100000", {}},
        DecodeCase{"RM420", {}}, DecodeCase{"SH0000", {{"widthIdx", J(13)}}, kUsb},
        DecodeCase{"SH1000", {{"widthIdxB", J(14)}}, kUsb},
        DecodeCase{"SH0012", {{"widthIdx", J(12)}}, kUsb},
        DecodeCase{"SH0012", {{"widthIdx", J(12)}}, kCw},
        DecodeCase{"SH0000", {{"widthIdx", J(17)}}, kCw},
        DecodeCase{"SH1000", {{"widthIdxB", J(16)}}, kCw},
        DecodeCase{"SH0000", {{"widthIdx", J(7)}}, VfoView{"LSB", true, "", false}},
        DecodeCase{"SH0000", {{"widthIdx", J(10)}}, VfoView{"RTTY-U", false, "", false}},
        DecodeCase{"SH1000", {{"widthIdxB", J(6)}}, VfoView{"", false, "DATA-U", true}},
        DecodeCase{"SH00120", {}}, DecodeCase{"NA01", {{"narrow", J(true)}}},
        DecodeCase{"NA0", {{"narrow", J(false)}}}, DecodeCase{"NA11", {{"narrowB", J(true)}}},
        DecodeCase{"IS00-0150", {{"shift", J(-150)}}}, DecodeCase{"IS01+0300", {{"shift", J(300)}}},
        DecodeCase{"IS01+abcd", {{"shift", J(0)}}}, DecodeCase{"IS01+030", {}},
        DecodeCase{"AG0100", {{"af", J(100)}}}, DecodeCase{"AG0", {}},
        DecodeCase{"RG0255", {{"rf", J(255)}}}, DecodeCase{"SQ0050", {{"sql", J(50)}}},
        DecodeCase{"NB01", {{"nb", J(true)}}}, DecodeCase{"NB02", {{"nb", J(false)}}},
        DecodeCase{"NL0005", {{"nbLevel", J(5)}}}, DecodeCase{"NR01", {{"dnr", J(true)}}},
        DecodeCase{"RL010", {{"dnrLevel", J(10)}}}, DecodeCase{"BC01", {{"dnf", J(true)}}},
        DecodeCase{"BP00001", {{"notch", J(true)}}}, DecodeCase{"BP00000", {{"notch", J(false)}}},
        DecodeCase{"BP01050", {{"notchFreq", J(500)}}},
        DecodeCase{"CO000001", {{"contour", J(true)}}},
        DecodeCase{"CO011500", {{"contourFreq", J(1500)}}},
        DecodeCase{"CO020001", {{"apf", J(true)}}}, DecodeCase{"CO030025", {{"apfFreq", J(0)}}},
        DecodeCase{"PA02", {{"preamp", J(2)}}}, DecodeCase{"RA01", {{"att", J(1)}}},
        DecodeCase{"GT06", {{"agc", J(4)}}}, DecodeCase{"GT02", {{"agc", J(2)}}},
        DecodeCase{"PC050", {{"power", J(50)}}}, DecodeCase{"MG040", {{"mic", J(40)}}},
        DecodeCase{"PR01", {{"proc", J(true)}}}, DecodeCase{"PL070", {{"procLevel", J(70)}}},
        DecodeCase{"VX1", {{"vox", J(true)}}}, DecodeCase{"VG050", {{"voxGain", J(50)}}},
        DecodeCase{"VD0300", {{"voxDelay", J(300)}}}, DecodeCase{"ML0001", {{"monitor", J(true)}}},
        DecodeCase{"ML1060", {{"monLevel", J(60)}}}, DecodeCase{"AC001", {{"tuner", J(true)}}},
        DecodeCase{"AC000", {{"tuner", J(false)}}}, DecodeCase{"AC1", {}},
        DecodeCase{"KS025", {{"keySpeed", J(25)}}}, DecodeCase{"KP30", {{"keyPitch", J(600)}}},
        DecodeCase{"BI1", {{"breakIn", J(true)}}}, DecodeCase{"SD0200", {{"bkDelay", J(200)}}},
        DecodeCase{"KR1", {{"keyer", J(true)}}}, DecodeCase{"LK0", {{"lock", J(false)}}},
        DecodeCase{"ST0", {{"split", J(false)}}}, DecodeCase{"ST2", {{"split", J(true)}}},
        DecodeCase{"ST", {{"split", J(true)}}},
        DecodeCase{"CF00010", {{"clarRx", J(true)}, {"clarTx", J(false)}}},
        DecodeCase{"CF0001", {}}, DecodeCase{"CF001-0120", {{"clarOffset", J(-120)}}},
        DecodeCase{"CF001+0045", {{"clarOffset", J(45)}}}, DecodeCase{"CF001+0x45", {}},
        DecodeCase{"TX1", {{"tx", J(1)}}}, DecodeCase{"TX", {}},
        DecodeCase{"ID0800", {{"radioId", J("0800")}}}, DecodeCase{"ID", {{"radioId", J("")}}},
        DecodeCase{"KM1 CQ TEST", {{"cwMem1", J("CQ TEST")}}},
        DecodeCase{"KM5", {{"cwMem5", J("")}}}, DecodeCase{"KM6ABC", {}},
        DecodeCase{"EX0101143", {{"modSrc", J("3")}}}, DecodeCase{"EX03012", {{"m0301", J("2")}}},
        DecodeCase{"EX0301", {{"m0301", J("")}}}, DecodeCase{"EX010114", {{"m0101", J("14")}}},
        DecodeCase{"EX0402021", {{"scopeCtr", J("1")}}},
        DecodeCase{"EX04020210", {{"m0402", J("0210")}}}, DecodeCase{"EX030", {}},
        DecodeCase{"ZZ123", {}},
        DecodeCase{"BP019999999999999999999", {}}));  // too large once scaled

// Outside the table the end values hold, with no extrapolation: -5 still reads -54 and 400 still
// reads 60.
TEST(Interp, ReadsBetweenAndBeyondThePoints) {
    struct {
        double x, want;
    } cases[] = {{-5, -54}, {0, -54}, {6, -51}, {130, 0}, {140, 5}, {255, 60}, {400, 60}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(interp(kSMeterPoints, c.x), c.want) << c.x;
    // A single point has no neighbour to form a slope with, so its value holds on both sides.
    const CalPoint one[] = {{10, 3}};
    EXPECT_DOUBLE_EQ(interp(one, 0), 3);
    EXPECT_DOUBLE_EQ(interp(one, 50), 3);
}

// Spaces are allowed around the number but not inside it, and at most one sign may precede the
// digits.
TEST(ParseInt, AcceptsSignAndSpacesOnly) {
    EXPECT_EQ(parseInt(" 42 "), 42);
    EXPECT_EQ(parseInt("-0150"), -150);
    EXPECT_EQ(parseInt("+7"), 7);
    // The magnitude of this value is one more than the largest positive long long, so reading the
    // digits as positive and then negating would fail. The same digits without the sign are
    // refused below, not clamped as intOf does.
    EXPECT_EQ(parseInt("-9223372036854775808"), std::numeric_limits<long long>::min());
    for (const char* bad : {"", " ", "+", "-", "4x", "--1", "+-1", "9223372036854775808", "1 2"})
        EXPECT_FALSE(parseInt(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tav

/*
 * Checks the fixed tables of modes, bands, filter widths and delays, and the JSON form in which
 * they are handed out. Positions matter as much as contents, because width steps are plain indexes
 * into their tables, so the tests pin sizes and chosen entries as well as lookups.
 */
#include "cat/tables.h"

#include <gtest/gtest.h>

#include <set>

namespace tav {
namespace {

TEST(ModeNames, LookupsBothWays) {
    EXPECT_EQ(modeName('F'), "DATA-FM-N");
    EXPECT_EQ(modeName('2'), "USB");
    for (char c : {'G', '0', 'a', 'f', ';'}) EXPECT_FALSE(modeName(c).has_value()) << c;
    EXPECT_EQ(modeChar("USB"), '2');
    EXPECT_FALSE(modeChar("usb").has_value());
    EXPECT_FALSE(modeChar("USB ").has_value());
    // Every name maps back to its own character.
    std::set<std::string_view> names;
    for (auto& m : kModeNames) {
        EXPECT_EQ(modeChar(m.name), m.ch);
        names.insert(m.name);
    }
    // Guards against two rows sharing a name, and pins the number of modes.
    EXPECT_EQ(names.size(), 15u);
}

// The page builds its mode keys from this list: a name the radio does not know would be a key
// that sets nothing.
TEST(ModeNames, PageModesAreRadioModesOnce) {
    std::set<std::string_view> seen;
    for (auto name : kPageModes) {
        EXPECT_TRUE(modeChar(name).has_value()) << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(kPageModes.front(), "LSB");
    EXPECT_EQ(kPageModes.back(), "PSK");
}

TEST(Bands, LabelsAndCodes) {
    ASSERT_NE(findBand("GEN"), nullptr);
    EXPECT_EQ(findBand("GEN")->code, 11);
    EXPECT_EQ(findBand("20")->code, 5);
    EXPECT_EQ(findBand("60"), nullptr);
    EXPECT_EQ(findBand("gen"), nullptr);
    for (auto& b : kBands) {
        EXPECT_LT(b.low, b.high) << b.label;
        EXPECT_NE(b.code, 2) << b.label;
    }
}

TEST(Widths, TableSizesAndLimits) {
    EXPECT_EQ(kWidthsSsb.size(), 24u);
    EXPECT_EQ(kWidthsNarrow.size(), 22u);
    // The index is the width step exchanged with the radio, so a row added in the middle would
    // shift the meaning of each later step.
    EXPECT_EQ(kWidthsSsb[13], 2400);
    EXPECT_EQ(kWidthsSsb[14], 2450);
    EXPECT_EQ(kWidthsNarrow[10], 500);
    EXPECT_EQ(kWidthsNarrow[6], 300);
    EXPECT_EQ(kWidthsSsb[0], 0);
    EXPECT_EQ(kWidthsNarrow[0], 0);
}

TEST(Delays, ThirtyThenHundreds) {
    // After the odd first value the index counts hundreds: entry 1 is 100 and entry 33, the last,
    // is 3300, which gives the 34 entries expected in the JSON below.
    EXPECT_EQ(kDelays.front(), 30);
    EXPECT_EQ(kDelays[1], 100);
    EXPECT_EQ(kDelays.back(), 3300);
}

TEST(TablesJson, HelloShape) {
    Json t = tablesJSON();
    ASSERT_TRUE(t["bands"].is_array());
    ASSERT_EQ(t["bands"].size(), 12u);
    EXPECT_EQ(t["bands"][0], Json({{"label", "160"},
                                   {"name", "160 m"},
                                   {"low", 1800000},
                                   {"high", 2000000},
                                   {"code", 0}}));
    EXPECT_EQ(t["bands"][10]["name"], "couverture générale");
    EXPECT_EQ(t["bands"][11]["label"], "MW");
    // Array comparison includes the order. DATA-FM-N is a known mode name but isn't offered here,
    // hence 14 names and not 15.
    EXPECT_EQ(t["modes"], (Json{"LSB", "USB", "CW-U", "CW-L", "AM", "AM-N", "FM", "FM-N", "RTTY-L",
                                "RTTY-U", "DATA-L", "DATA-U", "DATA-FM", "PSK"}));
    EXPECT_EQ(t["spans"].size(), 10u);
    EXPECT_EQ(t["spans"][9], 1000000);
    EXPECT_EQ(t["delays"].size(), 34u);
    EXPECT_EQ(t["widthsSSB"].size(), 24u);
    EXPECT_EQ(t["widthsNarrow"].size(), 22u);
    // Checked apart from the value because nlohmann's comparison takes 2400 and 2400.0 as equal.
    EXPECT_TRUE(t["widthsSSB"][13].is_number_integer());
}

}  // namespace
}  // namespace tav

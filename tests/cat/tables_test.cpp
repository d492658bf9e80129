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
    for (auto& m : modeNames) {
        EXPECT_EQ(modeChar(m.name), m.ch);
        names.insert(m.name);
    }
    EXPECT_EQ(names.size(), 15u);
}

TEST(Bands, LabelsAndCodes) {
    ASSERT_NE(findBand("GEN"), nullptr);
    EXPECT_EQ(findBand("GEN")->Code, 11);
    EXPECT_EQ(findBand("20")->Code, 5);
    EXPECT_EQ(findBand("60"), nullptr);
    EXPECT_EQ(findBand("gen"), nullptr);
    for (auto& b : bands) {
        EXPECT_LT(b.Low, b.High) << b.Label;
        EXPECT_NE(b.Code, 2) << b.Label;
    }
}

TEST(Widths, TableSizesAndLimits) {
    EXPECT_EQ(widthsSSB.size(), 24u);
    EXPECT_EQ(widthsNarrow.size(), 22u);
    EXPECT_EQ(widthsSSB[13], 2400);
    EXPECT_EQ(widthsSSB[14], 2450);
    EXPECT_EQ(widthsNarrow[10], 500);
    EXPECT_EQ(widthsNarrow[6], 300);
    EXPECT_EQ(widthsSSB[0], 0);
    EXPECT_EQ(widthsNarrow[0], 0);
}

TEST(Delays, ThirtyThenHundreds) {
    EXPECT_EQ(delays.front(), 30);
    EXPECT_EQ(delays[1], 100);
    EXPECT_EQ(delays.back(), 3300);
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
    EXPECT_EQ(t["spans"].size(), 10u);
    EXPECT_EQ(t["spans"][9], 1000000);
    EXPECT_EQ(t["delays"].size(), 34u);
    EXPECT_EQ(t["widthsSSB"].size(), 24u);
    EXPECT_EQ(t["widthsNarrow"].size(), 22u);
    EXPECT_TRUE(t["widthsSSB"][13].is_number_integer());
}

}  // namespace
}  // namespace tav

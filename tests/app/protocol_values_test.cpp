// Readings of the page's values: reals, the clock commands.
#include <gtest/gtest.h>

#include "app/page_protocol.h"

namespace tav {
namespace {

TEST(NumbersAsReals, EveryNumberBecomesARealAtAnyDepth) {
    // Integers stand at the top level, in a list and in an object inside that list, so the
    // conversion has to recurse through both kinds of container.
    Json in = Json::parse(R"({"t":"act","a":"cwPlay","n":2,"list":[1,{"x":-3}],"r":1.5,"b":true})");
    Json out = numbersAsReals(in);
    EXPECT_TRUE(out["n"].is_number_float());
    EXPECT_EQ(out["n"].get<double>(), 2.0);
    EXPECT_TRUE(out["list"][0].is_number_float());
    EXPECT_TRUE(out["list"][1]["x"].is_number_float());
    EXPECT_EQ(out["list"][1]["x"].get<double>(), -3.0);
    EXPECT_EQ(out["r"].get<double>(), 1.5);
    EXPECT_TRUE(out["b"].is_boolean());
    EXPECT_EQ(out["a"], "cwPlay");
}

TEST(ClockCommand, DateThenTimeWithLeadingZeros) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;  // March
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    // tm counts years from 1900 and months from 0, so 126 and 2 become "202603". "DT0" carries the
    // date and "DT1" the time; 9:07:02 is padded to "090702".
    EXPECT_EQ(clockCommand(t), "DT020260305;DT1090702;");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    EXPECT_EQ(clockCommand(t), "DT020261231;DT1235959;");
}

}  // namespace
}  // namespace tav

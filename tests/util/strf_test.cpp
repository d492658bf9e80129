/*
 * Checks printf-style formatting, up to a 1002-character result, and seconds written as hours,
 * minutes and seconds, where leading zero units are dropped but later ones stay.
 */
#include "util/strf.h"

#include <gtest/gtest.h>

#include <string>

TEST(Strf, FormatsShortAndLongTexts) {
    EXPECT_EQ(tav::strf("FA%09d;", 14074000), "FA014074000;");
    std::string big(1000, 'x');
    EXPECT_EQ(tav::strf("<%s>", big.c_str()), "<" + big + ">");
}

TEST(Strf, DurationTextLikeGo) {
    struct Case {
        long long s;
        const char* want;
    } cases[] = {
        {0, "0s"}, {45, "45s"}, {60, "1m0s"}, {180, "3m0s"}, {3723, "1h2m3s"}, {7200, "2h0m0s"},
    };
    for (const auto& c : cases) EXPECT_EQ(tav::durationText(c.s), c.want) << c.s;
}

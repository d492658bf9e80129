#include "cat/state.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(SameValue, TypeMattersAsMuchAsValue) {
    struct {
        Json a, b;
        bool same;
    } cases[] = {
        {Json(1), Json(1), true},
        {Json(1), Json(1.0), false},  // nlohmann's == says equal; the state map must not
        {Json(1), Json(1u), true},    // signed and unsigned are both integers
        {Json(-1), Json(18446744073709551615ull), false},
        {Json(true), Json(1), false},
        {Json("1"), Json(1), false},
        {Json(2.5), Json(2.5), true},
        {Json("USB"), Json("USB"), true},
        {Json("USB"), Json("LSB"), false},
        {Json(false), Json(false), true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(sameValue(c.a, c.b), c.same) << c.a.dump() << " vs " << c.b.dump();
        EXPECT_EQ(sameValue(c.b, c.a), c.same) << c.b.dump() << " vs " << c.a.dump();
    }
}

}  // namespace
}  // namespace tav

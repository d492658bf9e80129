#include "cat/send_queue.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

std::vector<std::string> drain(SendQueue& q) {
    std::vector<std::string> out;
    while (auto e = q.pop()) out.push_back(e->key + "|" + e->cmd);
    return out;
}

TEST(SendQueue, SplitsAtSemicolonsAndKeepsTheKey) {
    SendQueue q;
    q.push("modeA", "MD02;SH0;NA0;");
    q.push("", " AI0 ; ; raw");
    EXPECT_EQ(drain(q), (std::vector<std::string>{"modeA|MD02;", "modeA|SH0;", "modeA|NA0;",
                                                  "|AI0 ;", "|;", "|raw"}));
}

TEST(SendQueue, NewerSettingReplacesWaitingCommandsOfItsKeyOnly) {
    SendQueue q;
    q.push("af", "AG0100;");
    q.push("", "ID;");
    q.push("rf", "RG0010;");
    q.push("", "ID;");
    q.push("af", "AG0200;");
    EXPECT_EQ(drain(q), (std::vector<std::string>{"|ID;", "rf|RG0010;", "|ID;", "af|AG0200;"}));
}

TEST(SendQueue, KeepsTheNewest200) {
    SendQueue q;
    for (int i = 0; i < 250; ++i) q.push("", "C" + std::to_string(i) + ";");
    ASSERT_EQ(q.size(), 200u);
    auto all = drain(q);
    EXPECT_EQ(all.front(), "|C50;");
    EXPECT_EQ(all.back(), "|C249;");
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], "|C" + std::to_string(i + 50) + ";");
}

}  // namespace
}  // namespace tav

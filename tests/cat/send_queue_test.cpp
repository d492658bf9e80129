/*
 * Checks the queue of CAT commands waiting to be written: how pushed text is cut into single
 * commands, which waiting entries a new one replaces, and what happens at the cap. Each entry
 * carries the key it was pushed with; a non-empty key marks a setting, an empty one a loose piece.
 * The tests push, then pop until the queue is empty and compare the order.
 */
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
    // Blanks around a piece are trimmed, but the one inside "AI0 ;" stays, an empty piece survives
    // as ";", and a tail without a semicolon is passed on as it is.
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
    // The new value doesn't take over the old one's place at the front: it joins the back, behind
    // RG0010;. The two ID; entries share the empty key and both stay.
    q.push("af", "AG0200;");
    EXPECT_EQ(drain(q), (std::vector<std::string>{"|ID;", "rf|RG0010;", "|ID;", "af|AG0200;"}));
}

// Loose pieces past the cap are refused whole and said so; settings already accepted stay.
TEST(SendQueue, RefusesLoosePiecesWhenFullNeverSettings) {
    SendQueue q;
    q.push("af", "AG0100;");
    for (int i = 0; i < 300; ++i)
        q.push("", "C" + std::to_string(i) + ";", SendQueue::Admit::IfRoom);
    // The setting and C0 to C198 make 200 entries; the last 101 pushes are refused.
    ASSERT_EQ(q.size(), SendQueue::kCap);
    EXPECT_FALSE(q.push("", "FA;FB;", SendQueue::Admit::IfRoom));
    EXPECT_EQ(q.size(), SendQueue::kCap);
    q.push("rf", "RG0010;");  // a setting is always taken
    auto all = drain(q);
    ASSERT_EQ(all.size(), SendQueue::kCap + 1);
    EXPECT_EQ(all.front(), "af|AG0100;");
    EXPECT_EQ(all[1], "|C0;");
    EXPECT_EQ(all[SendQueue::kCap - 1], "|C198;");
    EXPECT_EQ(all.back(), "rf|RG0010;");
}

// An unkeying command goes first, is never refused, and takes back a keying one still waiting,
// whoever queued either; a keying command keeps its place behind what came before it.
TEST(SendQueue, UnkeyingGoesFirstAndTakesBackWaitingKeys) {
    // In "twice, once" the later TX0; replaces the waiting one, so the entry comes out under the
    // key "tx".
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pushes;  // key, text (IfRoom)
        std::vector<std::string> out;
    } cases[] = {
        {"tx after a burst",
         {{"", "FA;FA;FA;"}, {"tx", "TX0;"}},
         {"tx|TX0;", "|FA;", "|FA;", "|FA;"}},
        {"key waits its turn",
         {{"freqA", "FA007074000;"}, {"tx", "TX1;"}},
         {"freqA|FA007074000;", "tx|TX1;"}},
        {"unkey takes back the waiting key",
         {{"", "FA;TX1;"}, {"tx", "TX0;"}},
         {"tx|TX0;", "|FA;"}},
        {"other family stays", {{"", "MX1;"}, {"tx", "TX0;"}}, {"tx|TX0;", "|MX1;"}},
        {"raw unkey inside text", {{"", "FA;MX0;FB;"}}, {"|MX0;", "|FA;", "|FB;"}},
        {"twice, once", {{"", "TX0;"}, {"tx", "TX0;"}}, {"tx|TX0;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendQueue q;
        for (const auto& [key, text] : c.pushes) q.push(key, text, SendQueue::Admit::IfRoom);
        EXPECT_EQ(drain(q), c.out);
    }
}

TEST(SendQueue, UnkeyIsTakenWhenTheQueueIsFull) {
    SendQueue q;
    for (int i = 0; i < 250; ++i) q.push("", "FA;", SendQueue::Admit::IfRoom);
    // False reports the refused FB;, although TX0; from the same text was taken. The queue then
    // holds one entry more than kCap, which is why it is still full after the pop.
    EXPECT_FALSE(q.push("", "FB;TX0;", SendQueue::Admit::IfRoom));
    auto first = q.pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cmd, "TX0;");
    EXPECT_EQ(q.size(), SendQueue::kCap);
}

}  // namespace
}  // namespace tav

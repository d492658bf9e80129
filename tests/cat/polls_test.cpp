/*
 * Checks which status query is chosen at each tick, which command texts count as reads, and how
 * long to wait around a command at a given line speed. The poll choice depends on a running count,
 * the transmit state, the mode and an index into a slow list. The caller owns that index and
 * passes it by reference, which is how the slow list carries on from one choice to the next.
 */
#include "cat/polls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

std::vector<std::string> run(uint64_t from, int n, long long tx, const std::string& mode,
                             size_t& slowIdx) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(choosePoll(from + static_cast<uint64_t>(i), tx, mode, slowIdx));
    return out;
}

TEST(Polls, ReceiveCycle) {
    size_t slow = 0;
    EXPECT_EQ(run(1, 8, 0, "USB", slow), (std::vector<std::string>{"SM0;", "TX;", "KM1;", "IF;",
                                                                   "SM0;", "TX;", "KM2;", "IF;"}));
    EXPECT_EQ(slow, 2u);
}

TEST(Polls, TransmitCycleLeavesSlowListAlone) {
    size_t slow = 7;
    EXPECT_EQ(run(1, 6, 1, "USB", slow),
              (std::vector<std::string>{"RM6;", "RM4;", "RM3;", "RM7;", "TX;", "RM5;"}));
    EXPECT_EQ(slow, 7u);
    EXPECT_EQ(run(1, 1, 2, "USB", slow), (std::vector<std::string>{"RM6;"}));
}

// The slow entries in order over one full turn, in the given mode.
std::vector<std::string> slowTurn(const std::string& mode, size_t& slow) {
    std::vector<std::string> out;
    // Counts 3, 7, 11 and so on are the slow slots in receive. The 46 entries are complete at
    // count 183, well before the bound of 400.
    for (uint64_t c = 3; out.size() < 46 && c < 400; c += 4)
        out.emplace_back(choosePoll(c, 0, mode, slow));
    return out;
}

TEST(Polls, MicGainOnlyInVoiceModes) {
    struct {
        const char* mode;
        bool readsMic;
    } cases[] = {{"USB", true},   {"LSB", true},     {"AM-N", true}, {"FM", true},
                 {"CW-U", false}, {"DATA-U", false}, {"", false}};
    for (auto& c : cases) {
        size_t slow = 0;
        auto turn = slowTurn(c.mode, slow);
        auto pc = std::find(turn.begin(), turn.end(), "PC;");
        ASSERT_NE(pc, turn.end());
        EXPECT_EQ(*(pc + 1), c.readsMic ? "MG;" : "PR0;") << c.mode;
        EXPECT_EQ(std::count(turn.begin(), turn.begin() + 45, "MG;"), c.readsMic ? 1 : 0) << c.mode;
    }
}

TEST(Polls, SlowListWrapsAfter46) {
    size_t slow = 45;
    EXPECT_EQ(choosePoll(3, 0, "USB", slow), "CF001;");
    EXPECT_EQ(choosePoll(7, 0, "USB", slow), "KM1;");
    size_t full = 0;
    // 184 counts hold 46 slow slots. The index ends at 46, not 0, because the wrap is done at the
    // next slow slot.
    for (uint64_t i = 1; i <= 184; ++i) choosePoll(i, 0, "USB", full);
    EXPECT_EQ(full, 46u);
}

TEST(IsRead, QueriesAndWrites) {
    // Digits alone don't make a write: EX0301; is a read, while EX03012; below, one digit longer,
    // carries a value.
    for (const char* q : {"FA;", "FA", "IF;", "SM0;", "RM7;", "BP01;", "CF001;", "EX010114;",
                          "EX040202;", "EX0301;", "EXabcd;", "NA1;", "SH1;", "VX;", "KM5;"})
        EXPECT_TRUE(isRead(q)) << q;
    for (const char* w : {"FA014074000;", "AI0;", "TX1;", "TX0;", "EX03012;", "EX030;", "KM6;",
                          "EX0402021;", "RM1;", "MD02;", "FA;;", "", ";", "SV;", "PS1;", "fa;"})
        EXPECT_FALSE(isRead(w)) << w;
}

TEST(Pacing, ReplyTimeoutAndWritePause) {
    using namespace std::chrono;
    using Ms = duration<double, std::milli>;
    // Both speeds fit 80 ms plus 36 characters of 10 bits: 9.375 ms at 38400 and 75 ms at 4800.
    EXPECT_NEAR(Ms(replyTimeout(4, 38400)).count(), 89.375, 1e-5);
    EXPECT_NEAR(Ms(writePause(12, 38400)).count(), 43.6458, 1e-3);
    EXPECT_NEAR(Ms(replyTimeout(4, 4800)).count(), 155.0, 1e-5);
    EXPECT_EQ(writePause(10, 0), milliseconds(40));  // unknown speed: the fixed part only
}

}  // namespace
}  // namespace tav

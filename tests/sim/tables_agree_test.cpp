// The radio's tables agree with each other: every poll the engine sends is answered by the
// simulated radio and decoded, and every key a page can set comes back from the radio through
// some poll. A setting added to one table and forgotten in another fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "cat/commands.h"
#include "cat/decode.h"
#include "cat/polls.h"
#include "cat/settings.h"
#include "sim/sim_commands.h"
#include "sim/sim_model.h"

namespace tav {
namespace {

// Every poll of a full turn, in receive (voice mode, so the microphone gain is read too) and
// while transmitting.
std::set<std::string> everyPoll() {
    std::set<std::string> polls;
    for (long long tx : {0, 1}) {
        size_t slowIdx = 0;
        for (uint64_t n = 1; n <= 4 * 2 * kSlowPolls.size(); ++n)
            polls.emplace(choosePoll(n, tx, "USB", slowIdx));
    }
    return polls;
}

// What the radio's answer to one query decodes to.
StateMap answerOf(const std::string& poll, std::string* answer = nullptr) {
    SimModel m = initialSimModel();
    std::mt19937_64 rng(1);
    auto a = sim::command(m, std::string_view(poll).substr(0, poll.size() - 1), 0, rng);
    if (answer) *answer = a.value_or("<silent>");
    if (!a || *a == "?") return {};
    return decodeReply(*a, VfoView{.mode = "USB"});
}

TEST(TablesAgree, EveryPollIsAnsweredAndDecoded) {
    const auto polls = everyPoll();
    ASSERT_GE(polls.size(), kSlowPolls.size());
    for (const std::string& p : polls) {
        EXPECT_TRUE(isRead(p)) << p << " is sent as a poll but not waited for as a query";
        std::string answer;
        EXPECT_FALSE(answerOf(p, &answer).empty()) << p << " answered " << answer;
    }
}

// The slow polls keep their own order; they read every kSettings row in the table's order, and
// the simulated radio's answer decodes into the row's key.
TEST(TablesAgree, EverySettingIsSlowPolledInTableOrder) {
    auto next = kSlowPolls.begin();
    for (const Setting& s : kSettings) {
        const std::string query = std::string(s.prefix()) + ";";
        auto at = std::find(next, kSlowPolls.end(), query);
        ASSERT_NE(at, kSlowPolls.end()) << query << " is not in kSlowPolls after the rows before";
        next = at + 1;
        std::string answer;
        EXPECT_TRUE(answerOf(query, &answer).contains(std::string(s.key)))
            << query << " answered " << answer;
    }
}

TEST(TablesAgree, EverySettableKeyIsReadBack) {
    // Keys the polls do not bring back, each for its reason.
    const std::map<std::string, const char*> notPolled = {
        {"modeSet", "stands for modeA or modeB by the receive VFO"},
        {"widthIdxB", "read after a change of VFO B's mode only"},
        {"scopeSpan", "the radio's span is followed by the scope, not the state"},
        {"modSrc", "read once when the link opens"},
        {"scopeCtr", "read when a page asks"},
    };
    std::set<std::string> polled;
    for (const std::string& p : everyPoll())
        for (const auto& [key, value] : answerOf(p)) polled.insert(key);
    std::set<std::string> settable;
    for (std::string_view k : settableKeys()) {
        const std::string key(k);
        settable.insert(key);
        if (notPolled.count(key)) {
            EXPECT_FALSE(polled.count(key)) << key << " is polled now: drop it from the list";
            continue;
        }
        EXPECT_TRUE(polled.count(key)) << key << " can be set but no poll reads it back";
    }
    for (const auto& [key, why] : notPolled) EXPECT_TRUE(settable.count(key)) << key;
}

}  // namespace
}  // namespace tav

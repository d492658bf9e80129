#include "cat/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cat/commands.h"
#include "cat/decode.h"

namespace tav {
namespace {

// A row's set command is also the form of the radio's answer: read back through the row's
// reply rule, it gives the value sent, at both ends of the range and in the middle. The body
// has the width the radio answers with (the simulated radio's, from the same row).
TEST(Settings, SetTextDecodesBackToTheValue) {
    for (const Setting& s : kSettings) {
        const std::string key(s.key);
        std::vector<Json> values = {Json(false), Json(true)};
        if (s.reply == ReplyKind::Number) {
            long long grid = s.mul * s.step;  // the values the radio can hold
            values = {Json(s.lo), Json(s.lo + (s.hi - s.lo) / 2 / grid * grid), Json(s.hi)};
        }
        for (const Json& v : values) {
            auto enc = encodeSet(key, v, {});
            ASSERT_TRUE(enc) << key;
            const std::string& cmd = enc->cmd;
            ASSERT_EQ(cmd.find(';'), cmd.size() - 1) << key << ": one command, " << cmd;
            const std::string answer = cmd.substr(0, cmd.size() - 1);
            EXPECT_EQ(answer.size(), s.prefix().size() + s.simBody.size()) << key << ": " << cmd;
            StateMap got = decodeReply(answer, {});
            ASSERT_EQ(got.size(), 1u) << key << ": " << answer;
            EXPECT_TRUE(got.contains(key) && sameValue(got[key], v))
                << key << " " << v << ": " << answer << " decodes to " << Json(got);
        }
    }
}

}  // namespace
}  // namespace tav

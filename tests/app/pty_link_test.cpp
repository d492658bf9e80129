// The program on a real serial line: a pseudo-terminal whose other end plays the radio.
#include "app/log.h"
#include "app_fixture.h"
#include "pty_radio.h"

#include <algorithm>
#include <atomic>

#include "cat/engine.h"
#include "util/strf.h"
#include "support/eventually.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;

// A radio that answers the few queries the link needs to be alive and in receive.
struct ScriptedRadio {
    std::atomic<long long> freqA{14074000};
    std::atomic<bool> transmitting{false};

    PtyRadio::Script script() {
        return [this](const std::string& cmd) -> std::string {
            if (cmd == "ID") return "ID0650;";
            if (cmd == "FA") return strf("FA%09lld;", freqA.load());
            if (cmd == "FB") return "FB014100000;";
            if (cmd == "MD0") return "MD02;";
            if (cmd == "IF") return strf("IF001%09lld+000000200000;", freqA.load());
            if (cmd == "TX") return transmitting ? "TX1;" : "TX0;";
            if (cmd == "SM0") return "SM0050;";
            if (cmd.size() == 11 && cmd.rfind("FA", 0) == 0) freqA = std::stoll(cmd.substr(2));
            if (cmd == "TX0") transmitting = false;
            return {};
        };
    }
};

size_t threadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

const std::vector<std::string> kOpening = {"AI0", "ID", "FA", "FB", "MD0", "IF", "EX010114"};

size_t openingAt(const std::vector<std::string>& cmds) {
    auto it = std::search(cmds.begin(), cmds.end(), kOpening.begin(), kOpening.end());
    return it == cmds.end() ? cmds.size() : static_cast<size_t>(it - cmds.begin());
}

class PtyLinkTest : public AppFixture {};

TEST_F(PtyLinkTest, OpeningPollsAndSetting) {
    ScriptedRadio r;
    PtyRadio radio(r.script());
    ASSERT_TRUE(radio.ok());
    app_->link().connect(radio.slaveName(), 38400);
    ASSERT_NE(app_->link().engine(), nullptr);

    // The seven opening commands in order, at most one poll ahead of them, then the polls.
    ASSERT_TRUE(radio.waitFor([](const auto& c) { return c.size() >= 40; }, 15s));
    const auto got = radio.received();
    std::vector<std::string> cmds;
    for (const auto& g : got) cmds.push_back(g.cmd);
    const size_t at = openingAt(cmds);
    ASSERT_LT(at, cmds.size());
    EXPECT_LE(at, 1u);

    // In receive: S-meter, transmit state, one slow entry, VFO A; the slow list in its order.
    size_t j = at + kOpening.size();
    while (j < cmds.size() && cmds[j] != "SM0") ++j;
    const char* slow[] = {"KM1", "KM2", "KM3", "KM4", "KM5", "OI"};
    ASSERT_GE(cmds.size(), j + 4 * std::size(slow));
    for (size_t k = 0; k < std::size(slow); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cmds[j + 4 * k], "SM0");
        EXPECT_EQ(cmds[j + 4 * k + 1], "TX");
        EXPECT_EQ(cmds[j + 4 * k + 2], slow[k]);
        EXPECT_EQ(cmds[j + 4 * k + 3], "IF");
    }
    // Writes start at least 20 ms apart; the reading side's scheduling gets 200 ms of slack.
    const size_t n = 4 * std::size(slow);
    const auto span = got[j + n - 1].at - got[j].at;
    EXPECT_GE(span, 20ms * static_cast<int>(n - 1) - 200ms);
    EXPECT_LT(span, 300ms * static_cast<int>(n));

    // A setting goes out on the wire, and the radio's answer to the polls confirms it.
    app_->protocol().handleSet("freqA", Json(7074000.0));
    EXPECT_TRUE(radio.waitFor(
        [](const auto& c) { return std::find(c.begin(), c.end(), "FA007074000") != c.end(); }, 3s));
    EXPECT_TRUE(eventually(
        [&] {
            auto s = app_->link().engine()->snapshot();
            return s.count("freqA") && s["freqA"].is_number_integer() && s["freqA"] == 7074000;
        },
        5s));
    app_->link().disconnect();
}

TEST_F(PtyLinkTest, CloseWhileTransmittingSendsTxOff) {
    ScriptedRadio r;
    PtyRadio radio(r.script());
    ASSERT_TRUE(radio.ok());
    app_->link().connect(radio.slaveName(), 38400);
    auto e = app_->link().engine();
    ASSERT_TRUE(e);
    r.transmitting = true;
    ASSERT_TRUE(eventually([&] { return e->txOn(); }, 5s));
    e.reset();
    const size_t mark = radio.commands().size();
    app_->link().disconnect();
    EXPECT_TRUE(radio.waitFor(
        [&](const auto& c) {
            return std::find(c.begin() + static_cast<long>(std::min(mark, c.size())), c.end(),
                             "TX0") != c.end();
        },
        3s));
    EXPECT_FALSE(r.transmitting);
    EXPECT_EQ(app_->link().engine(), nullptr);
}

TEST_F(PtyLinkTest, HangUpIsALostLinkEveryTime) {
    WsTestClient& p = page();
    // The link thread lives as long as the App and the console's writer as long as the
    // process; start both before counting.
    app_->link().postLink([] {});
    drainLinks(*app_);
    slog("threads counted from here");
    const size_t baseline = threadCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        size_t mark = p.count();
        {
            ScriptedRadio r;
            PtyRadio radio(r.script());
            ASSERT_TRUE(radio.ok());
            app_->link().connect(radio.slaveName(), 38400);
            ASSERT_NE(app_->link().engine(), nullptr);
            ASSERT_TRUE(p.waitType("conn", 3s, mark,
                                   [](const Json& m) { return m["d"]["connected"] == true; }));
            mark = p.count();  // past the "not connected" that came before the connect
            ASSERT_TRUE(radio.waitFor([](const auto& c) { return c.size() >= 8; }, 5s));
            radio.hangUp();
            auto lost = p.waitType("log", 5s, mark, [](const Json& m) {
                return m["l"].get<std::string>().rfind("CAT : liaison perdue (", 0) == 0;
            });
            ASSERT_TRUE(lost);
            auto down = p.waitType("conn", 5s, mark, [](const Json& m) {
                return m["d"]["connected"] == false && !m["d"].contains("error");
            });
            ASSERT_TRUE(down);
        }
        drainLinks(*app_);
        EXPECT_EQ(app_->link().engine(), nullptr);
        EXPECT_TRUE(eventually([&] { return threadCount() == baseline; }, 3s))
            << threadCount() << " threads, " << baseline << " before";
    }
}

}  // namespace
}  // namespace tav::test

// The engine's steps driven one by one, without its threads, on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "cat/decode.h"
#include "cat/engine_impl.h"
#include "fake_port.h"
#include "support/fake_clock.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using J = Json;

// Drives the engine one call at a time: radio replies go in through handle, requests through set
// and act, and the tests read back the state map, the holds, the send queue and the captured
// callbacks. Time moves only when a test advances the clock, so holds and timeouts are checked at
// exact instants. The exception is the power-on test, whose sequence runs on its own thread and is
// awaited in real time. A fresh engine per test means state, holds and queue start out empty.
struct EngineSteps : ::testing::Test {
    FakeClock clock;
    // The clock is declared before the engine that receives it, so it is built first and destroyed
    // last.
    Engine::Impl e{std::make_unique<test::FakePort>(), 38400, clock};
    std::vector<StateMap> updates;
    std::vector<std::string> logs;

    void SetUp() override {
        e.update = [this](StateMap m) { updates.push_back(std::move(m)); };
        e.logf = [this](const std::string& s) { logs.push_back(s); };
    }
    std::vector<std::string> queuedCmds() {
        std::vector<std::string> out;
        // Popping empties a queue, so a copy is drained and a test can look at the same queue
        // again. Commands queued under no key come out with a leading bar, as in "|TX0;".
        SendQueue copy = e.sets;
        while (auto q = copy.pop()) out.push_back(q->key + "|" + q->cmd);
        return out;
    }
    // Looking up a missing key with [] would insert a null entry, which would upset the tests that
    // expect the state to be empty. The contains check avoids that and yields null instead.
    J stateOf(const std::string& k) { return e.state.contains(k) ? e.state[k] : J(); }
};

TEST_F(EngineSteps, RepeatedReplyReportsOnce) {
    e.handle("AG0100");
    e.handle("AG0100");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].at("af"), 100);
    e.handle("AG0101");
    EXPECT_EQ(updates.size(), 2u);
}

TEST_F(EngineSteps, PairReplyComesInOneUpdate) {
    e.handle("CF00010");
    ASSERT_EQ(updates.size(), 1u);
    // Comparing the whole map also proves that the reply touched no other key.
    EXPECT_EQ(updates[0], (StateMap{{"clarRx", true}, {"clarTx", false}}));
}

TEST_F(EngineSteps, SameNumberOfAnotherTypeIsAChange) {
    ASSERT_TRUE(e.set("af", J(100.0)));
    // Four seconds outlast the 3 s hold that the set placed on the key; inside it the reply would
    // be ignored.
    clock.advance(4s);
    e.handle("AG0100");
    // The first update comes from the set, the second from the reply: 100.0 and 100 are equal as
    // numbers, but the change from float to integer is still stored and reported.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_TRUE(updates[1].at("af").is_number_integer());
    EXPECT_TRUE(stateOf("af").is_number_integer());
}

// A setting is reported at once: another page (or a rigctl user) would otherwise never see a
// switch or a mode set elsewhere, since the radio's answer then equals the stored value.
TEST_F(EngineSteps, SettingIsReportedToOtherListeners) {
    // The key that is set and the key that is reported can differ: modeSet goes out as modeA here,
    // since nothing has made VFO B the operating one.
    struct Case {
        const char* key;
        J value;
        const char* reportedKey;
    } cases[] = {
        {"nb", J(true), "nb"},
        {"modeA", J("CW-U"), "modeA"},
        {"af", J(80.0), "af"},
        {"modeSet", J("AM"), "modeA"},
    };
    for (const auto& c : cases) {
        updates.clear();
        ASSERT_TRUE(e.set(c.key, c.value)) << c.key;
        ASSERT_EQ(updates.size(), 1u) << c.key;
        ASSERT_TRUE(updates[0].contains(c.reportedKey)) << c.key;
        EXPECT_TRUE(sameValue(updates[0].at(c.reportedKey), c.value)) << c.key;
    }
    updates.clear();
    clock.advance(4s);
    e.handle("NB01");  // the radio agrees once the hold is over: nothing new to report
    EXPECT_TRUE(updates.empty());
    // A refused value must not reach listeners, so the list has to stay empty after this call too.
    EXPECT_FALSE(e.set("modeA", J("XYZ")));
    EXPECT_TRUE(updates.empty());
}

TEST_F(EngineSteps, HeldKeyIgnoresRepliesUntilTheHoldPasses) {
    ASSERT_TRUE(e.set("af", J(120.0)));
    updates.clear();
    EXPECT_TRUE(sameValue(stateOf("af"), J(120.0)));
    clock.advance(2s);
    // Two seconds into the hold the reply is dropped, not kept for later: 90 appears only when the
    // radio repeats it below.
    e.handle("AG0090");
    EXPECT_TRUE(updates.empty());
    EXPECT_TRUE(sameValue(stateOf("af"), J(120.0)));
    // 2 s plus 1001 ms is 3.001 s, just past the hold. The next reply is then accepted and also
    // removes the expired hold entry.
    clock.advance(1001ms);
    e.handle("AG0090");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].at("af"), 90);
    EXPECT_FALSE(e.hold.contains("af"));
}

TEST_F(EngineSteps, EngineFieldsFollowTheRadioEvenWhileHeld) {
    ASSERT_TRUE(e.set("modeA", J("USB")));
    EXPECT_EQ(e.mode, "USB");
    // The engine keeps its own mode beside the one it shows. The reply moves the first to CW-U at
    // once, while the held modeA still shows the requested USB.
    e.handle("MD03");
    EXPECT_EQ(e.mode, "CW-U");
    EXPECT_EQ(stateOf("modeA"), "USB");
    e.handle("OI001007074000+000000C0000");
    EXPECT_EQ(e.modeB, "DATA-U");
    e.handle("NA01");
    EXPECT_TRUE(e.narrow);
    // The default width is resolved with the engine's own mode and narrow flag. The result 10
    // belongs to CW-U narrow although the shown modeA is still USB.
    e.handle("SH0000");  // CW-U narrow
    EXPECT_EQ(stateOf("widthIdx"), 10);
}

TEST_F(EngineSteps, RefusalIsCountedAndChangesNothingElse) {
    e.handle("?");
    e.handle("?");
    EXPECT_EQ(e.errors, 2);
    EXPECT_TRUE(e.state.empty());
    EXPECT_TRUE(updates.empty());
    // A refusal still counts as a line heard from the radio, which is what liveness is measured
    // from.
    EXPECT_TRUE(e.lastRx.has_value());
}

TEST_F(EngineSteps, SetStoresTheRequestAndQueuesTheCommand) {
    ASSERT_TRUE(e.set("freqA", J(14074000.0)));
    EXPECT_TRUE(stateOf("freqA").is_number_float());
    ASSERT_TRUE(e.set("power", J(50)));
    EXPECT_EQ(stateOf("power"), 50);
    // Values are padded with zeros to the width of the command: 14074000 becomes nine digits, 50
    // becomes three.
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"freqA|FA014074000;", "power|PC050;"}));
    // The fake clock has not moved since the set, so the end of the hold can be compared exactly.
    EXPECT_EQ(e.hold.at("freqA"), clock.now() + 3s);
}

TEST_F(EngineSteps, RefusedSetChangesNothing) {
    // Mode names are case-sensitive: "USB" is accepted elsewhere, "usb" is not. The next two calls
    // try a malformed menu key and an unknown key.
    EXPECT_FALSE(e.set("modeA", J("usb")));
    EXPECT_FALSE(e.set("m03x1", J("2")));
    EXPECT_FALSE(e.set("nosuch", J(1)));
    EXPECT_TRUE(e.state.empty());
    EXPECT_TRUE(e.hold.empty());
    EXPECT_TRUE(e.sets.empty());
}

TEST_F(EngineSteps, ModeSetFollowsTheOperatingVfo) {
    e.handle("VS1");
    ASSERT_TRUE(e.set("modeSet", J("CW-U")));
    // One key can own several queued commands, and they keep their order: the mode goes first,
    // since the default width depends on it.
    EXPECT_EQ(queuedCmds(),
              (std::vector<std::string>{"modeSet|MD03;", "modeSet|SH0;", "modeSet|NA0;"}));
    EXPECT_EQ(stateOf("modeB"), "CW-U");
    EXPECT_EQ(stateOf("modeSet"), "CW-U");
    EXPECT_FALSE(e.state.contains("modeA"));
    // Both the VFO's own key and modeSet are held, so a late reply with the old mode cannot
    // overwrite either.
    EXPECT_EQ(e.hold.at("modeB"), clock.now() + 3s);
    EXPECT_EQ(e.hold.at("modeSet"), clock.now() + 3s);
    EXPECT_EQ(e.mode, "CW-U");

    // Setting vfo redirects the next modeSet immediately, without waiting for a reply from the
    // radio.
    e.set("vfo", J(0.0));
    e.set("modeSet", J("LSB"));
    EXPECT_EQ(stateOf("modeA"), "LSB");
    e.set("vfo", J(1.0));
    e.set("modeSet", J("AM"));
    EXPECT_EQ(stateOf("modeB"), "AM");
}

TEST_F(EngineSteps, MicGainOutsideVoiceModesIsOnlyStored) {
    e.handle("MD03");  // CW-U
    ASSERT_TRUE(e.set("mic", J(50.0)));
    EXPECT_TRUE(sameValue(stateOf("mic"), J(50.0)));
    // With nothing sent there is no answer to wait for, so no hold is placed either.
    EXPECT_TRUE(e.sets.empty());
    EXPECT_FALSE(e.hold.contains("mic"));
    e.handle("MD02");  // USB
    // The value equals the stored one, yet the command is queued: a set is not skipped for being
    // unchanged, otherwise the gain stored in CW-U would never reach the radio.
    ASSERT_TRUE(e.set("mic", J(50.0)));
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"mic|MG050;"}));
}

TEST_F(EngineSteps, MenuSettingWritesThenReadsBackWithoutHold) {
    ASSERT_TRUE(e.set("m0301", J("2")));
    // The write is the menu number 0301 followed by the value 2; the same number without a value
    // asks for it back. Without a hold, that answer is accepted as soon as it arrives.
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"m0301|EX03012;", "m0301|EX0301;"}));
    EXPECT_FALSE(e.hold.contains("m0301"));
    ASSERT_TRUE(e.set("m0302", J(7)));
    EXPECT_EQ(stateOf("m0302"), "");
}

// The "SH0;" read queued with a narrow switch reports a default width by the new flag.
TEST_F(EngineSteps, NarrowSettingDecodesTheNextDefaultWidth) {
    e.handle("MD03");  // CW-U: 17 wide, 10 narrow
    const struct {
        bool narrow;
        long long width;
    } cases[] = {{true, 10}, {false, 17}, {true, 10}};
    for (const auto& c : cases) {
        // The flag must change with the request itself, before any reply confirms it, because the
        // width answer below is decoded with it. The same SH0000 gives 10, 17 and 10 as the flag
        // alternates.
        ASSERT_TRUE(e.set("narrow", J(c.narrow)));
        EXPECT_EQ(e.narrow, c.narrow);
        e.handle("SH0000");
        EXPECT_EQ(stateOf("widthIdx"), c.width) << "narrow " << c.narrow;
    }
}

// What the engine stores and shows is what it sends: the command's value, clamped.
TEST_F(EngineSteps, SetStoresAndEchoesTheValueSent) {
    // The stored value keeps the JSON type it was given: 3.0 becomes 1.0, -1 becomes 0, true stays
    // true. Rounding shows as well: a voxDelay of 1234.0 goes out as 1230, so 1230.0 is stored.
    const struct {
        const char* key;
        J given;
        J stored;
        const char* cmd;
    } cases[] = {
        {"tx", J(-1), J(0), "TX0;"},
        {"tx", J(3.0), J(1.0), "TX1;"},
        {"tx", J(true), J(true), "TX1;"},
        {"freqA", J(9223372036854775807LL), J(56000000), "FA056000000;"},
        {"freqB", J(-1e20), J(30000.0), "FB000030000;"},
        {"power", J(128.0), J(100.0), "PC100;"},
        {"power", J(150), J(100), "PC100;"},
        {"voxDelay", J(1234.0), J(1230.0), "VD1230;"},
        {"apfFreq", J(999.0), J(250.0), "CO030050;"},
        {"shift", J(-1250.0), J(-1200.0), "IS01-1200;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        updates.clear();
        // The check below compares the whole queue, so commands left by earlier rows under other
        // keys must go first.
        e.sets = {};
        ASSERT_TRUE(e.set(c.key, c.given));
        EXPECT_TRUE(sameValue(stateOf(c.key), c.stored)) << stateOf(c.key);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_TRUE(sameValue(updates[0].at(c.key), c.stored));
        EXPECT_EQ(queuedCmds(), (std::vector<std::string>{std::string(c.key) + "|" + c.cmd}));
    }
}

TEST_F(EngineSteps, TransmitFlagFollowsTheRadioWhileTheKeyIsHeld) {
    e.handle("TX1");
    ASSERT_TRUE(e.set("tx", J(false)));
    // The engine's own flag takes the request at once and can be put back by a reply, unlike the
    // shown tx, which the hold protects.
    EXPECT_EQ(e.tx, 0);
    e.handle("TX1");  // still transmitting: the "TX0;" did not take, or has not yet
    EXPECT_EQ(e.tx, 1);
    EXPECT_EQ(stateOf("tx"), false);  // the page keeps the request until the hold ends
}

// After a transmission the meters read their rest, not the last power and SWR.
TEST_F(EngineSteps, TransmitMetersRestWhenTheTransmissionEnds) {
    e.handle("TX1");
    e.handle("RM5100");
    e.handle("RM6080");
    // Makes sure the power meter has left its rest; otherwise the checks after TX0 could pass
    // without any reset.
    ASSERT_NE(stateOf("poW"), J(0.0));
    updates.clear();
    e.handle("TX0");
    ASSERT_EQ(updates.size(), 1u);
    // The expected rest is whatever the decoder gives for a zero reading, so no scale is copied
    // here and a rest need not be 0. All five must be in the single update, even the three that
    // had no reading in this test.
    const struct {
        const char* key;
        const char* zeroReading;
    } meters[] = {{"compDb", "RM3000"},
                  {"mAlc", "RM4000"},
                  {"poW", "RM5000"},
                  {"swr", "RM6000"},
                  {"idA", "RM7000"}};
    for (const auto& m : meters) {
        SCOPED_TRACE(m.key);
        ASSERT_TRUE(updates[0].contains(m.key));
        EXPECT_EQ(updates[0].at(m.key), decodeReply(m.zeroReading, {}).at(m.key));
    }
}

TEST_F(EngineSteps, ClarifierCommandCarriesTheOtherFlag) {
    e.handle("CF00010");
    ASSERT_TRUE(e.set("clarTx", J(true)));
    // One command sets both flags, so the receive flag stored from the CF reply has to be sent
    // along; otherwise turning on clarTx would turn clarRx off.
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"clarTx|CF00011000;"}));
}

TEST_F(EngineSteps, WidthLimitDependsOnTheCurrentMode) {
    e.handle("MD01");  // VFO A in LSB, VFO B unknown
    e.set("widthIdx", J(30));
    e.set("widthIdxB", J(30));
    e.handle("MD03");
    e.handle("OI001007074000+0000001000");  // VFO B in LSB
    // The same request of 30 is cut to 21 for VFO A in CW-U and to 23 for VFO B in LSB: each width
    // is limited by the mode of its own VFO.
    e.set("widthIdx", J(30));
    e.set("widthIdxB", J(30));
    // the later pair replaced the earlier one
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"widthIdx|SH0021;", "widthIdxB|SH1023;"}));
    e.sets = {};
    e.handle("MD01");
    e.set("widthIdx", J(30));
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"widthIdx|SH0023;"}));
}

TEST_F(EngineSteps, ActQueuesUnderNoKeyAndNeverCoalesces) {
    // Queued commands that share a key replace one another; these have an empty key, so both
    // identical commands survive. Blank text is accepted but queues nothing, while an unsupported
    // band is refused.
    EXPECT_TRUE(e.act("cwPlay", J::object()));
    EXPECT_TRUE(e.act("cwPlay", J::object()));
    EXPECT_TRUE(e.act("cwSend", J{{"text", "  "}}));
    EXPECT_FALSE(e.act("band", J{{"c", "60"}}));
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"|KY00;", "|KY00;"}));
}

TEST_F(EngineSteps, NextTakesQueuedCommandsBeforeAnyPoll) {
    e.handle("MD02");
    EXPECT_EQ(e.next().cmd, "SM0;");
    e.set("af", J(10));
    e.act("swap", J::object());
    std::vector<std::string> got;
    for (int i = 0; i < 6; ++i) got.push_back(e.next().cmd);
    // The set and the action leave in the order they were queued, then polling carries on.
    EXPECT_EQ(got, (std::vector<std::string>{"AG0010;", "SV;", "IF;", "OI;", "TX;", "KM1;"}));
}

TEST_F(EngineSteps, LivenessFollowsTheLastLine) {
    std::vector<bool> changes;
    e.alive = [&](bool a) { changes.push_back(a); };
    e.housekeeping();
    EXPECT_TRUE(changes.empty());  // nothing heard yet: still not alive
    e.handle("ID0800");
    e.housekeeping();
    // 2.9 s of silence keeps the link alive; 200 ms more makes 3.1 s and ends it. The second check
    // after that must not report the loss again.
    clock.advance(2900ms);
    e.housekeeping();
    clock.advance(200ms);
    e.housekeeping();
    e.housekeeping();
    e.handle("ID0800");
    e.housekeeping();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

// The writer's per-turn check: the window ends 3 s after the last line, to the nanosecond.
TEST_F(EngineSteps, LivenessEndsExactlyWhenTheWindowDoes) {
    std::vector<bool> changes;
    e.alive = [&](bool a) { changes.push_back(a); };
    e.handle("ID0800");
    e.checkAlive();
    EXPECT_TRUE(e.isAlive);
    // One nanosecond short of the window is still alive, and exactly 3 s is not.
    clock.advance(3s - 1ns);
    e.checkAlive();
    EXPECT_TRUE(e.isAlive);
    clock.advance(1ns);
    e.checkAlive();
    EXPECT_FALSE(e.isAlive);
    e.checkAlive();
    e.handle("?");  // a refusal is an answer too
    e.checkAlive();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

TEST_F(EngineSteps, TxTimeOutCutsState1AfterTheLimitAndRepeats) {
    e.txLimit = 60s;
    e.handle("TX1");
    clock.advance(60s);
    e.housekeeping();
    EXPECT_TRUE(e.sets.empty());  // exactly the limit is not over it
    clock.advance(1s);
    e.housekeeping();
    // The message gives the limit, 1m0s, not the 61 s that have passed.
    ASSERT_EQ(logs, (std::vector<std::string>{"Émission coupée au bout de 1m0s (sécurité)"}));
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"|TX0;"}));
    EXPECT_EQ(e.tx, 1);  // only the radio's answer clears it
    // Takes the command out as if it had been sent, so that a repeat can be told from the first
    // one.
    e.sets.pop();
    clock.advance(30s);
    e.housekeeping();
    EXPECT_TRUE(e.sets.empty());
    // The repeat is timed from the last cut: 30 s after it nothing is queued, 61 s after it the
    // limit is exceeded again.
    clock.advance(31s);
    e.housekeeping();
    EXPECT_EQ(queuedCmds(), (std::vector<std::string>{"|TX0;"}));
    EXPECT_EQ(logs.size(), 2u);
}

TEST_F(EngineSteps, TxTimeOutLeavesOtherStatesAndNoLimitAlone) {
    struct {
        const char* reply;
        std::chrono::seconds limit;
    } cases[] = {{"TX1", 0s}, {"TX1", -5s}, {"TX2", 60s}};
    for (auto& c : cases) {
        // Ends the previous row's transmission, so each row starts its own count. A zero or
        // negative limit means no cut at all, and TX2 is left alone even an hour past a 60 s
        // limit.
        e.handle("TX0");
        e.txLimit = c.limit;
        e.handle(c.reply);
        clock.advance(3600s);
        e.housekeeping();
        EXPECT_TRUE(e.sets.empty()) << c.reply << " " << c.limit.count();
        EXPECT_TRUE(logs.empty());
    }
}

// A page that keeps pressing "power on" gets one wake-up sequence at a time, and the threads of
// finished sequences are let go at the next press instead of piling up until the link closes.
TEST_F(EngineSteps, PowerOnPressesDoNotPileUp) {
    auto& port = static_cast<test::FakePort&>(*e.port);
    struct Closer {
        Engine::Impl& e;
        ~Closer() { e.close(); }  // joins the sequence even when an assertion ends the test
    } closer{e};
    // The commands are copied once, so both iterators belong to the same vector while the sequence
    // may still be writing.
    const auto count = [&](const std::string& cmd) {
        auto c = port.commands();
        return std::count(c.begin(), c.end(), cmd);
    };
    // Each press is accepted, but only the first starts a sequence; the single ";" counted below
    // shows it.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(e.act("powerOn", J::object()));
    ASSERT_TRUE(port.waitForCommand("PS1;", 1, 5000ms));
    EXPECT_EQ(count(";"), 1);
    // The sequence clears its mark right after its last write.
    for (int i = 0; i < 500; ++i) {
        {
            // The sequence runs on another thread, so the mark is read under the engine's lock,
            // which is released before sleeping. The loop gives up after 500 waits of 10 ms, about
            // 5 s.
            std::lock_guard lk(e.mu);
            if (!e.powerOnBusy) break;
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(e.act("powerOn", J::object()));
    ASSERT_TRUE(port.waitForCommand("PS1;", 2, 5000ms));
    EXPECT_EQ(count(";"), 2);
    {
        std::lock_guard lk(e.mu);
        // One thread is left, that of the second sequence: the second press let go of the finished
        // first one.
        EXPECT_EQ(e.helpers.size(), 1u);
    }
}

}  // namespace
}  // namespace tav

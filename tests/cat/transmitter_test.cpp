// The transmitter's book on its own: what keys, who keyed, when a transmission must end and
// with which commands.
#include "cat/transmitter.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using namespace std::chrono_literals;
using Cmds = std::vector<std::string_view>;

TEST(TxCommand, KeyingPiecesAndNothingElse) {
    // The closing semicolon is optional and blanks around the piece are ignored. TX; and MX; carry
    // no digit and so key nothing, and TX10; is too long to count as TX1;.
    const struct {
        const char* piece;
        std::optional<TxCommand> want;
    } cases[] = {
        {"TX1;", TxCommand{TxFamily::Tx, true}},
        {"TX0;", TxCommand{TxFamily::Tx, false}},
        {" TX2 ", TxCommand{TxFamily::Tx, true}},
        {"MX1;", TxCommand{TxFamily::Mox, true}},
        {"MX0", TxCommand{TxFamily::Mox, false}},
        {"TX;", std::nullopt},
        {"MX;", std::nullopt},
        {"TX10;", std::nullopt},
        {"tx1;", std::nullopt},
        {"TXA;", std::nullopt},
        {"FA014074000;", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece);
        const auto got = txCommand(c.piece);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        // Both sides agree that this piece keys nothing, so there is no family or state to
        // compare.
        if (!got) continue;
        EXPECT_EQ(got->family, c.want->family);
        EXPECT_EQ(got->on, c.want->on);
    }
}

// Plays the parts around the book by hand: requested() when a command is asked for, written() when
// it goes out on the wire, reported() when the radio tells its state. Time is the plain value now,
// which the tests move forward, so no test sleeps. Members are public because the case tables
// reach them through a Book&.
struct Book : ::testing::Test {
    Transmitter t;
    SteadyTime now{};
    // Neither of these keyers gives a third field, so they have no dead-man time. The text is what
    // the log line starts with.
    const Keyer rig{newKeyerId(), "rigctl 127.0.0.1:50412"};
    const Keyer page{newKeyerId(), "page 127.0.0.1:41000"};

    // Both steps are needed for a full transmission: the request records who keyed, and the write
    // records that the command really went out, which is what closing() goes by.
    void key(const Keyer& who, TxFamily f = TxFamily::Tx) {
        t.requested(who, {f, true}, now);
        t.written({f, true}, now);
    }
    void unkey(TxFamily f = TxFamily::Tx) {
        t.requested({}, {f, false}, now);
        t.written({f, false}, now);
    }
};

TEST_F(Book, KeyerGoneEndsOnlyItsOwnTransmission) {
    key(rig);
    EXPECT_FALSE(t.keyerGone(page.id));
    // Id 0 stands for no keyer and must not match, even while a transmission is running.
    EXPECT_FALSE(t.keyerGone(0));
    const auto cut = t.keyerGone(rig.id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->cmds, (Cmds{"TX0;"}));
    EXPECT_EQ(cut->log, "rigctl 127.0.0.1:50412 : client parti en émission, émission coupée");
    EXPECT_FALSE(t.keyerGone(rig.id));  // once
}

// The client sent its "T 1" and left before the writer reached it: still unkeyed.
TEST_F(Book, KeyerGoneBeforeTheKeyWentOutStillUnkeys) {
    t.requested(rig, {TxFamily::Tx, true}, now);
    const auto cut = t.keyerGone(rig.id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->cmds, (Cmds{"TX0;"}));
}

TEST_F(Book, TheLastKeyerOwnsTheTransmission) {
    key(rig);
    key(page);
    EXPECT_FALSE(t.keyerGone(rig.id));
    EXPECT_TRUE(t.keyerGone(page.id));
}

TEST_F(Book, KeyerGoneAfterItsTransmissionEndedDoesNothing) {
    key(rig);
    unkey();
    // Ended on both counts: the unkey was written and the radio reports receive. Nothing is left
    // for the keyer's departure or for the close to end.
    t.reported(0, now);
    EXPECT_FALSE(t.keyerGone(rig.id));
    EXPECT_TRUE(t.closing().empty());
}

TEST_F(Book, MoxIsEndedWithMoxOff) {
    key(rig, TxFamily::Mox);
    // Report 2 alone would mean the operator's own keying, but the written MX1; keeps the
    // transmission on the program's account. It has to be ended in its own family, with MX0; and
    // not TX0;.
    t.reported(2, now);  // the radio reports MOX as its own keying
    EXPECT_TRUE(t.keyedByCat());
    const auto cut = t.keyerGone(rig.id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->cmds, (Cmds{"MX0;"}));
}

TEST_F(Book, TimeOutCountsFromTheKeyAndRepeatsEveryLimit) {
    key(page);
    now += 60s;
    EXPECT_FALSE(t.overTime(now, 60s));  // exactly the limit is not over it
    now += 1s;
    auto cut = t.overTime(now, 60s);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->cmds, (Cmds{"TX0;"}));
    EXPECT_EQ(cut->log, "Émission coupée au bout de 1m0s (sécurité)");
    t.written({TxFamily::Tx, false}, now);
    t.reported(1, now);  // the radio did not obey
    // The cut at 61 s starts a new count. 30 s later is too early for a second one; 61 s later the
    // limit has passed again and the cut is repeated.
    now += 30s;
    EXPECT_FALSE(t.overTime(now, 60s));
    now += 31s;
    EXPECT_TRUE(t.overTime(now, 60s));
}

// The operator's own PTT (the radio reports 2, nothing keyed it over CAT) is not the
// program's to end: no time-out, no dead-man.
TEST_F(Book, TheRadiosOwnKeyingIsLeftAlone) {
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and get the
        // fixture as an argument.
        void (*before)(Book&);
        bool timed;
    } cases[] = {
        {"microphone PTT", [](Book& b) { b.t.reported(2, b.now); }, false},
        {"CAT TX reported", [](Book& b) { b.t.reported(1, b.now); }, true},
        {"MOX written",
         [](Book& b) {
             b.key(b.rig, TxFamily::Mox);
             b.t.reported(2, b.now);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transmitter fresh;
        // One fixture object serves all the rows, so the book is blanked before each. The clock
        // isn't reset: now runs on by an hour per row, which does no harm because each row's
        // events are stamped with the current now.
        t = fresh;
        c.before(*this);
        now += 3600s;
        EXPECT_EQ(t.overTime(now, 60s).has_value(), c.timed);
    }
}

TEST_F(Book, NoLimitNoTimeOut) {
    key(page);
    now += 3600s;
    EXPECT_FALSE(t.overTime(now, 0s));
    EXPECT_FALSE(t.overTime(now, -5s));
}

TEST_F(Book, DeadManEndsASilentKeyersTransmission) {
    const Keyer remote{newKeyerId(), "flrig", 15s};
    key(remote);
    now += 10s;
    t.seen(remote.id, now);
    // News at 10 s moves the deadline to 25 s. Exactly 15 s of silence isn't yet too long; one
    // millisecond more is.
    now += 15s;
    EXPECT_FALSE(t.deadManDue(now));
    now += 1ms;
    const auto cut = t.deadManDue(now);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->cmds, (Cmds{"TX0;"}));
    EXPECT_EQ(cut->log, "flrig : aucune nouvelle depuis 15s en émission, émission coupée");
    EXPECT_FALSE(t.deadManDue(now + 1h));  // once
}

TEST_F(Book, DeadManIsTheKeyersOwn) {
    key(rig);  // no dead-man
    EXPECT_FALSE(t.deadManDue(now + 1h));
    const Keyer audio{newKeyerId(), "audio", 500ms};
    // Audio takes the transmission over from rig, and with it the dead-man time that applies.
    key(audio);
    // Had this news counted, only 101 ms would have passed at the check below and nothing would be
    // due.
    t.seen(rig.id, now + 400ms);  // someone else's news keeps nobody alive
    EXPECT_EQ(t.deadManDue(now + 501ms)->log,
              "audio : aucune nouvelle depuis 500ms en émission, émission coupée");
}

// What the link's close writes: from what went out on the wire, not from what was asked.
TEST_F(Book, ClosingUnkeysWhatWasWrittenOrReported) {
    // Requests don't count here: a queued unkey that was never written still leaves TX0; to send,
    // and a key that was never written leaves nothing. Unlike the time-out, the close also ends
    // keying that only the radio reported. With both families on, TX0; comes before MX0; although
    // MOX was keyed first.
    const struct {
        const char* name;
        void (*steps)(Book&);
        Cmds want;
    } cases[] = {
        {"never keyed", [](Book&) {}, {}},
        {"keyed", [](Book& b) { b.key(b.page); }, {"TX0;"}},
        // "tx 0" was accepted, its "TX0;" still waited when the writer stopped.
        {"unkey queued, not written",
         [](Book& b) {
             b.key(b.page);
             b.t.requested(b.page, {TxFamily::Tx, false}, b.now);
         },
         {"TX0;"}},
        {"unkeyed",
         [](Book& b) {
             b.key(b.page);
             b.unkey();
         },
         {}},
        {"radio says transmitting", [](Book& b) { b.t.reported(2, b.now); }, {"TX0;"}},
        {"key waiting, never written",
         [](Book& b) {
             b.t.requested(b.page, {TxFamily::Tx, true}, b.now);
         },
         {}},
        {"MOX", [](Book& b) { b.key(b.rig, TxFamily::Mox); }, {"MX0;"}},
        {"both",
         [](Book& b) {
             b.key(b.rig, TxFamily::Mox);
             b.key(b.page);
         },
         {"TX0;", "MX0;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transmitter fresh;
        t = fresh;
        c.steps(*this);
        EXPECT_EQ(t.closing(), c.want);
    }
}

}  // namespace
}  // namespace tav

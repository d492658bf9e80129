// A radio that vanishes, falls silent or talks nonsense, with the program as a process.
#include "blackbox.h"

#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;

// Whole milliseconds, rounded down: 1500.9 ms elapsed counts as 1500.
long long msSince(Steady::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count();
}

// The bounds below are the requirement; this covers the page client's own wake-up on a busy
// machine, not the program.
constexpr long long kWakeUpMs = 250;

// The fallback is the opposite of the wanted value, so a message without the field matches neither
// true nor false: asked for false, a missing field reads as true and the result is false. The
// object check has to come first, since value() throws on any other kind of JSON.
bool isConn(const Json& m, const char* field, bool value) {
    return body(m).is_object() && body(m).value(field, !value) == value;
}

class RadioFaults : public BlackBox {};

// Each time: the lost link is logged and the page told within 1.5 s; the threads and files
// of every link are given back.
TEST_F(RadioFaults, VanishingRadioIsALostLinkEveryTimeAndLeavesNothingBehind) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    const ProcView proc{prog->process().pid()};
    auto p = page();
    const int rounds = trials(5, 100);
    size_t baseThreads = 0, baseFds = 0;
    long long worstLog = 0, worstDown = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(strf("round %d", round));
        TestRadio r;
        ASSERT_TRUE(r.ok());
        // Taken before the send, so that the wait looks only at this round's messages. With an
        // older mark, the "connected" of an earlier round would satisfy it at once.
        size_t mark = p->count();
        p->send(Json{{"t", "connect"}, {"port", r.port()}, {"baud", 38400}});
        ASSERT_TRUE(p->waitType("conn", 10s, mark,
                                [](const Json& m) { return isConn(m, "connected", true); }));
        // Eight commands received mean that polling is under way, so the radio is pulled from a
        // working link and not from one still opening.
        ASSERT_TRUE(r.pty().waitFor([](const auto& c) { return c.size() >= 8; }, 10s));

        mark = p->count();
        // The clock starts before the hang-up, so the time that call takes counts against the
        // program.
        const auto pulled = Steady::now();
        r.pty().hangUp();
        // Both waits search from the same mark, so the log line and the status may come in either
        // order. The status time is read after the log wait has returned, so it can come out too
        // long but never too short.
        const auto lost = p->waitType("log", 10s, mark, [](const Json& m) {
            return m.value("l", "").rfind("CAT : liaison perdue", 0) == 0;
        });
        const long long logMs = msSince(pulled);
        const auto down = p->waitType("conn", 10s, mark,
                                      [](const Json& m) { return isConn(m, "connected", false); });
        const long long downMs = msSince(pulled);
        ASSERT_TRUE(lost);
        ASSERT_TRUE(down);
        EXPECT_LE(logMs, 1500 + kWakeUpMs);
        EXPECT_LE(downMs, 1500 + kWakeUpMs);
        worstLog = std::max(worstLog, logMs);
        worstDown = std::max(worstDown, downMs);

        if (round == 0) {
            // Threads started once for the program's life exist from the first link on.
            std::this_thread::sleep_for(500ms);
            // The baseline is taken after the first link is lost, once the pause has let its
            // threads end. With five rounds, four more links must then add nothing: one descriptor
            // kept per link would end four above it.
            baseThreads = proc.threads();
            baseFds = proc.fds();
        }
    }
    // Equality, not an upper bound, retried for up to 5 s because the last link may still be
    // winding down when its loss is reported.
    EXPECT_TRUE(
        eventually([&] { return proc.threads() == baseThreads && proc.fds() == baseFds; }, 5s))
        << proc.threads() << " threads, " << proc.fds() << " fds; after the first link "
        << baseThreads << " and " << baseFds;
    figure("vanish.rounds", std::to_string(rounds));
    figure("vanish.worst_log_ms", std::to_string(worstLog));
    figure("vanish.worst_status_ms", std::to_string(worstDown));
    figure("vanish.threads", strf("%zu -> %zu", baseThreads, proc.threads()));
    figure("vanish.fds", strf("%zu -> %zu", baseFds, proc.fds()));
}

// The radio keeps its port open and only stops answering, so the program has to notice the silence
// by itself, with no error from the port to help it.
TEST_F(RadioFaults, SilentRadioIsNotAliveWithinFourSecondsAndAliveAgainAtItsFirstAnswer) {
    TestRadio r;
    ASSERT_TRUE(r.ok());
    writeConfig(radioConfig(r));
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    ASSERT_TRUE(
        p->waitType("conn", 10s, 0, [](const Json& m) { return isConn(m, "alive", true); }));
    const int rounds = trials(1, 10);
    long long worstDead = 0, worstBack = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(strf("round %d", round));
        size_t mark = p->count();
        // Counted before the mood changes, to show below that at least ten more commands came
        // during the silence.
        const size_t polled = r.pty().commands().size();
        r.mood = TestRadio::Mood::Silent;
        const auto hushed = Steady::now();
        ASSERT_TRUE(p->waitType("conn", 10s, mark,
                                [](const Json& m) { return isConn(m, "alive", false); }));
        const long long deadMs = msSince(hushed);
        EXPECT_LE(deadMs, 4000 + kWakeUpMs);
        worstDead = std::max(worstDead, deadMs);
        // It goes on asking.
        EXPECT_GE(r.pty().commands().size(), polled + 10);

        mark = p->count();
        // Read while the radio is still silent, so that its first answer cannot slip by uncounted.
        // The clock below starts at that answer and not at the change of mood, because the radio
        // can only answer once it is asked again.
        const long before = r.answers;
        r.mood = TestRadio::Mood::Normal;
        ASSERT_TRUE(eventually([&] { return r.answers > before; }, 5s));
        const auto answered = Steady::now();
        ASSERT_TRUE(
            p->waitType("conn", 10s, mark, [](const Json& m) { return isConn(m, "alive", true); }));
        const long long backMs = msSince(answered);
        // Liveness is judged on every poll; the bound leaves room for a busy machine.
        EXPECT_LE(backMs, 1500 + kWakeUpMs);
        worstBack = std::max(worstBack, backMs);
    }
    figure("silent.rounds", std::to_string(rounds));
    figure("silent.worst_not_alive_ms", std::to_string(worstDead));
    figure("silent.worst_alive_again_ms", std::to_string(worstBack));
}

// Junk, refusals and overlong lines around every answer: the good lines still land.
TEST_F(RadioFaults, GarbageRefusalsAndOverlongLinesDoNotStopPollingOrDecoding) {
    TestRadio r;
    ASSERT_TRUE(r.ok());
    writeConfig(radioConfig(r));
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    ASSERT_TRUE(
        p->waitType("conn", 10s, 0, [](const Json& m) { return isConn(m, "alive", true); }));
    r.mood = TestRadio::Mood::Garbage;
    const size_t garbageFrom = p->count();
    const int rounds = trials(3, 30);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(strf("round %d", round));
        // A new frequency each round (7000000, 7001000, 7002000 for three rounds), so an update
        // left from the round before cannot pass for this one.
        const long long f = 7000000 + 1000LL * round;
        const size_t mark = p->count();
        const size_t polled = r.pty().commands().size();
        r.freqA = f;
        ASSERT_TRUE(p->waitType("upd", 10s, mark, [&](const Json& m) {
            return body(m).is_object() && body(m).contains("freqA") && body(m)["freqA"] == f;
        }));
        // Decoding one answer is not enough: eight more commands than before the change show that
        // polling goes on too.
        EXPECT_TRUE(r.pty().waitFor([&](const auto& c) { return c.size() >= polled + 8; }, 5s));
    }
    // Never taken for dead or lost on the way.
    for (const auto& m : p->since(garbageFrom)) {
        if (m.value("t", "") == "conn") {
            // A missing field reads as false here, so a status that leaves it out fails as well.
            EXPECT_TRUE(body(m).value("connected", false)) << m.dump();
            EXPECT_TRUE(body(m).value("alive", false)) << m.dump();
        }
        if (m.value("t", "") == "log") {
            EXPECT_EQ(m.value("l", "").find("liaison perdue"), std::string::npos);
        }
    }
    // A zero wait only asks whether the process has already ended.
    EXPECT_FALSE(gone(prog->process(), 0ms));
}

}  // namespace
}  // namespace tav::test

// A radio left transmitting is the one fault that must never happen: however the link or the
// program ends, "TX0;" reaches the wire first, and a stuck transmission is cut by the time-out.
#include "blackbox.h"

#include <algorithm>
#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;

class TransmitSafety : public BlackBox {};

bool connected(const Json& m, bool value) {
    return body(m).is_object() && body(m).value("connected", !value) == value;
}

TEST_F(TransmitSafety, ClosingTheLinkWhileTransmittingSendsTxOffEveryTime) {
    TestRadio r;
    ASSERT_TRUE(r.ok());
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    const int rounds = trials(3, 50);
    int sent = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(strf("round %d", round));
        size_t mark = p->count();
        p->send(Json{{"t", "connect"}, {"port", r.port()}, {"baud", 38400}});
        ASSERT_TRUE(p->waitType("conn", 10s, mark, [](const Json& m) { return connected(m, true); }));
        ASSERT_TRUE(r.keyedAndSeen());
        const size_t offs = r.count("TX0");
        mark = p->count();
        p->send(Json{{"t", "disconnect"}});
        ASSERT_TRUE(p->waitType("conn", 10s, mark, [](const Json& m) { return connected(m, false); }));
        const bool off = r.pty().waitFor(
            [&](const auto& c) { return static_cast<size_t>(std::count(c.begin(), c.end(), "TX0")) > offs; }, 5s);
        EXPECT_TRUE(off);
        EXPECT_FALSE(r.transmitting);
        sent += off;
        r.transmitting = false;
    }
    figure("tx_off.link_closed", strf("%d/%d", sent, rounds));
}

// The program ends three ways while the radio transmits.
TEST_F(TransmitSafety, EndingTheProgramWhileTransmittingSendsTxOffEveryTime) {
    struct Way {
        const char* name;
        void (*ask)(RunningProgram&, std::unique_ptr<WsTestClient>&);
    };
    const Way ways[] = {
        {"page_quit", [](RunningProgram&, std::unique_ptr<WsTestClient>& p) { p->send(Json{{"t", "quit"}}); }},
        // The last page leaves; the idle quit follows 3 s later.
        {"idle_quit", [](RunningProgram&, std::unique_ptr<WsTestClient>& p) { p.reset(); }},
        {"sigterm", [](RunningProgram& prog, std::unique_ptr<WsTestClient>&) {
             EXPECT_TRUE(prog.process().terminate());
         }},
    };
    const int rounds = trials(2, 50);
    for (const auto& way : ways) {
        int sent = 0;
        long long worstExit = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(strf("%s, round %d", way.name, round));
            TestRadio r;
            ASSERT_TRUE(r.ok());
            writeConfig(radioConfig(r));
            auto prog = start();
            ASSERT_TRUE(prog);
            auto p = page();
            ASSERT_TRUE(r.keyedAndSeen());
            const auto asked = Steady::now();
            way.ask(*prog, p);
            int status = -1;
            ASSERT_TRUE(gone(prog->process(), 20s, &status));
            worstExit = std::max<long long>(
                worstExit, std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - asked).count());
            EXPECT_EQ(status, 0);
            const bool off = r.count("TX0") >= 1;
            EXPECT_TRUE(off);
            EXPECT_FALSE(r.transmitting);
            sent += off;
        }
        figure(strf("tx_off.%s", way.name), strf("%d/%d, slowest exit %lld ms", sent, rounds, worstExit));
    }
}

// A radio that stays in transmit whatever it is told: cut again after each limit.
TEST_F(TransmitSafety, TimeOutCutsAStuckTransmissionAgainAfterEachLimit) {
    const int limit = 2;
    TestRadio r;
    ASSERT_TRUE(r.ok());
    r.stuck = true;
    Json cfg = radioConfig(r);
    cfg["txTimeout"] = limit;
    writeConfig(cfg);
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    const size_t mark = p->count();
    ASSERT_TRUE(r.keyedAndSeen());
    const int cuts = trials(2, 10);
    ASSERT_TRUE(r.pty().waitFor(
        [&](const auto& c) { return std::count(c.begin(), c.end(), "TX0") >= cuts; },
        std::chrono::seconds((limit + 3) * cuts)));

    // From the first "TX1;" the program read, then from each cut to the next.
    auto from = Steady::time_point(Steady::duration(r.firstTx1.load()));
    long long worst = 0;
    int n = 0;
    for (const auto& got : r.pty().received()) {
        if (got.cmd != "TX0" || n == cuts) continue;
        const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(got.at - from).count();
        SCOPED_TRACE(strf("cut %d", n));
        // The program aims at the limit plus one second; a loaded 2-core machine can hold a
        // thread back past that, so the test allows more and the figure shows the worst.
        EXPECT_LE(ms, limit * 1000 + 2500);
        EXPECT_GE(ms, limit * 1000 - 100);  // not before its time either
        worst = std::max(worst, ms);
        from = got.at;
        ++n;
    }
    EXPECT_EQ(n, cuts);
    EXPECT_TRUE(p->waitType("log", 5s, mark, [&](const Json& m) {
        return m.value("l", "") == strf("Émission coupée au bout de %ds (sécurité)", limit);
    }));
    figure("tx_timeout.cuts", std::to_string(n));
    figure("tx_timeout.worst_ms", strf("%lld (limit %d s)", worst, limit));
}

}  // namespace
}  // namespace tav::test

// A radio left transmitting is the one fault that must never happen: however the link or the
// program ends, "TX0;" reaches the wire first, and a stuck transmission is cut by the time-out.
#include "blackbox.h"

#include <algorithm>
#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;

class TransmitSafety : public BlackBox {
protected:
    // The program started on `r`, connected at start, with a page, once the radio transmits and
    // the program has seen it; null after a failure.
    std::unique_ptr<RunningProgram> startKeyed(TestRadio& r, std::unique_ptr<WsTestClient>& p) {
        EXPECT_TRUE(r.ok());
        if (!r.ok()) return nullptr;
        writeConfig(radioConfig(r));
        auto prog = start();
        if (!prog) return nullptr;
        p = page();
        const bool keyed = r.keyedAndSeen();
        EXPECT_TRUE(keyed);
        return keyed ? std::move(prog) : nullptr;
    }
};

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
        ASSERT_TRUE(
            p->waitType("conn", 10s, mark, [](const Json& m) { return connected(m, true); }));
        ASSERT_TRUE(r.keyedAndSeen());
        const size_t offs = r.count("TX0");
        mark = p->count();
        p->send(Json{{"t", "disconnect"}});
        ASSERT_TRUE(
            p->waitType("conn", 10s, mark, [](const Json& m) { return connected(m, false); }));
        const bool off = r.pty().waitFor(
            [&](const auto& c) {
                return static_cast<size_t>(std::count(c.begin(), c.end(), "TX0")) > offs;
            },
            5s);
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
        {"page_quit",
         [](RunningProgram&, std::unique_ptr<WsTestClient>& p) {
             p->send(Json{{"t", "quit"}});
         }},
        // The last page leaves; the idle quit follows 3 s later.
        {"idle_quit", [](RunningProgram&, std::unique_ptr<WsTestClient>& p) { p.reset(); }},
        {"sigterm",
         [](RunningProgram& prog, std::unique_ptr<WsTestClient>&) {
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
            std::unique_ptr<WsTestClient> p;
            auto prog = startKeyed(r, p);
            ASSERT_TRUE(prog);
            const auto asked = Steady::now();
            way.ask(*prog, p);
            int status = -1;
            ASSERT_TRUE(gone(prog->process(), 20s, &status));
            worstExit = std::max<long long>(
                worstExit,
                std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - asked)
                    .count());
            EXPECT_EQ(status, 0);
            const bool off = r.count("TX0") >= 1;
            EXPECT_TRUE(off);
            EXPECT_FALSE(r.transmitting);
            sent += off;
        }
        figure(strf("tx_off.%s", way.name),
               strf("%d/%d, slowest exit %lld ms", sent, rounds, worstExit));
    }
}

// A radio that stops taking bytes while keyed (a stuck USB adapter): the program's writes give
// up, the link counts as lost, and disconnect, quit and SIGTERM still end in bounded time, the
// last two with the process gone. Bounds here are generous; the figures show the real times.
TEST_F(TransmitSafety, ARadioThatStopsReadingBlocksNeitherTheLinkNorTheEnd) {
    enum class Ending { Nothing, Disconnect, Quit, Sigterm };
    struct Way {
        const char* name;
        Ending ending;
    };
    const Way ways[] = {{"lost", Ending::Nothing},
                        {"disconnect", Ending::Disconnect},
                        {"page_quit", Ending::Quit},
                        {"sigterm", Ending::Sigterm}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TestRadio r;
        std::unique_ptr<WsTestClient> p;
        auto prog = startKeyed(r, p);
        ASSERT_TRUE(prog);
        r.pty().setReading(false);
        // Fills the line at once: without a reader a pseudo-terminal takes only a few KB.
        size_t mark = p->count();
        p->send(Json{{"t", "raw"}, {"c", std::string(64 * 1024, 'x')}});
        std::this_thread::sleep_for(500ms);
        const auto asked = Steady::now();
        bool ended = false;
        switch (way.ending) {
            case Ending::Nothing:
                ended = p->waitType("log", 15s, mark, [](const Json& m) {
                             return m.value("l", "").starts_with("CAT : liaison perdue");
                         }).has_value();
                EXPECT_TRUE(p->waitType("conn", 10s, mark,
                                        [](const Json& m) { return connected(m, false); }));
                break;
            case Ending::Disconnect:
                mark = p->count();
                p->send(Json{{"t", "disconnect"}});
                ended = p->waitType("conn", 15s, mark, [](const Json& m) {
                             return connected(m, false);
                         }).has_value();
                break;
            case Ending::Quit:
                p->send(Json{{"t", "quit"}});
                ended = gone(prog->process(), 15s);
                break;
            case Ending::Sigterm:
                EXPECT_TRUE(prog->process().terminate());
                ended = gone(prog->process(), 15s);
                break;
        }
        EXPECT_TRUE(ended);
        figure(strf("stuck_radio.%s_ms", way.name),
               std::to_string(
                   std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - asked)
                       .count()));
        r.pty().setReading(true);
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
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(got.at - from).count();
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

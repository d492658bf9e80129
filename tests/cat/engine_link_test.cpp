// The running engine over a scripted port: what goes on the wire, and how the link ends.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <map>

#include "cat/engine.h"
#include "fake_port.h"
#include "support/fake_clock.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::FakePort;
using J = Json;

// A radio in USB on 20 m that answers the engine's usual queries at once.
const std::map<std::string, std::string> kAnswers = {
    {"ID;", "ID0800;"},
    {"FA;", "FA014074000;"},
    {"FB;", "FB007074000;"},
    {"MD0;", "MD02;"},
    {"IF;", "IF001014074000+00000020000;"},
    {"SM0;", "SM0130;"},
    {"TX;", "TX0;"},
    {"EX010114;", "EX0101140;"},
};

std::string answer(const std::string& cmd) {
    auto it = kAnswers.find(cmd);
    return it == kAnswers.end() ? std::string() : it->second;
}

// Collects what the callbacks report, safely across the engine's threads.
struct Recorder {
    std::mutex mu;
    std::condition_variable cv;
    StateMap state;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, std::string>> traffic;
    std::vector<bool> alive;
    std::vector<std::string> lost;

    EngineCallbacks callbacks() {
        EngineCallbacks cb;
        cb.update = [this](StateMap m) {
            note([&] {
                for (auto& [k, v] : m) state[k] = v;
            });
        };
        cb.logf = [this](const std::string& s) { note([&] { logs.push_back(s); }); };
        cb.traffic = [this](const std::string& d, const std::string& l) {
            note([&] { traffic.emplace_back(d, l); });
        };
        cb.alive = [this](bool a) { note([&] { alive.push_back(a); }); };
        cb.lost = [this](const std::string& e) { note([&] { lost.push_back(e); }); };
        return cb;
    }
    template <class F>
    void note(F f) {
        {
            std::lock_guard lk(mu);
            f();
        }
        cv.notify_all();
    }
    template <class P>
    bool waitFor(P pred, std::chrono::milliseconds t = 3000ms) {
        std::unique_lock lk(mu);
        return cv.wait_for(lk, t, [&] { return pred(*this); });
    }
    bool hasState(const std::string& k, const J& v) {
        return waitFor(
            [&](Recorder& r) { return r.state.contains(k) && sameValue(r.state[k], v); });
    }
};

struct EngineLink : ::testing::Test {
    FakeClock clock;  // outlives the engine
    Recorder rec;     // too: the engine's threads report to it until the engine is gone
    FakePort* port = nullptr;
    std::unique_ptr<Engine> engine;

    void make(const Clock& clock = SystemClock::instance(), bool answers = true) {
        auto p = std::make_unique<FakePort>();
        port = p.get();
        if (answers) port->responder = answer;
        engine = std::make_unique<Engine>(std::move(p), "FT-710", 38400, false, clock);
        engine->setCallbacks(rec.callbacks());
    }
    void TearDown() override {
        if (engine) engine->close();
    }
    // Holds the writer inside the write of `cmd` until release() is called.
    std::mutex gateMu;
    std::condition_variable gateCv;
    bool gateOpen = false;
    std::atomic<bool> gateReached{false};
    void gateOn(const std::string& cmd) {
        port->responder = [this, cmd](const std::string& c) {
            if (c == cmd && !gateReached.exchange(true)) {
                std::unique_lock lk(gateMu);
                gateCv.wait(lk, [&] { return gateOpen; });
            }
            return answer(c);
        };
    }
    void release() {
        {
            std::lock_guard lk(gateMu);
            gateOpen = true;
        }
        gateCv.notify_all();
    }
};

TEST_F(EngineLink, OpeningCommandsInOrderThenPolls) {
    make();
    engine->start();
    ASSERT_TRUE(port->waitFor([](auto& w) { return w.size() >= 11; }));
    auto cmds = port->commands();
    cmds.resize(11);
    EXPECT_EQ(cmds, (std::vector<std::string>{"AI0;", "ID;", "FA;", "FB;", "MD0;", "IF;",
                                              "EX010114;", "SM0;", "TX;", "KM1;", "IF;"}));
    EXPECT_TRUE(rec.hasState("freqA", J(14074000)));
    EXPECT_TRUE(rec.hasState("modeA", J("USB")));
    EXPECT_TRUE(rec.hasState("radioId", J("0800")));
    EXPECT_TRUE(rec.hasState("modSrc", J("0")));
    EXPECT_TRUE(rec.hasState("sDb", J(0.0)));
    EXPECT_TRUE(rec.waitFor([](Recorder& r) { return !r.alive.empty(); }));
    EXPECT_TRUE(engine->alive());
    EXPECT_EQ(engine->snapshot().at("freqB"), 7074000);
}

TEST_F(EngineLink, NewerSettingOfAKeyReplacesTheWaitingOne) {
    make();
    gateOn("ID;");
    engine->start();
    ASSERT_TRUE(port->waitForCommand("ID;"));
    engine->set("af", J(10.0));
    engine->set("rf", J(5.0));
    engine->send("ZI;");
    engine->set("af", J(20.0));
    release();
    ASSERT_TRUE(port->waitForCommand("AG0020;"));
    auto cmds = port->commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AG0010;"), 0);
    // Queued after the opening commands, before any poll, in queue order.
    std::vector<std::string> tail(cmds.begin() + 7, cmds.begin() + 10);
    EXPECT_EQ(tail, (std::vector<std::string>{"RG0005;", "ZI;", "AG0020;"}));
}

TEST_F(EngineLink, WrittenSettingIsHeldOnly300ms) {
    make(clock);
    engine->start();
    engine->set("af", J(120.0));
    ASSERT_TRUE(port->waitForCommand("AG0120;"));
    ASSERT_TRUE(port->waitForCommand("SM0;"));  // the writer has moved on
    port->inject("AG0090;");
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(sameValue(engine->snapshot().at("af"), J(120.0)));
    clock.advance(301ms);
    port->inject("AG0090;");
    EXPECT_TRUE(rec.hasState("af", J(90)));
}

// The radio may refuse or clamp a menu value: its read-back right after the write wins.
TEST_F(EngineLink, MenuSettingTakesTheRadiosReadBack) {
    make(clock);  // a clock that never moves: a hold would never end
    port->responder = [](const std::string& c) {
        return c == "EX0301;" ? std::string("EX03011;") : answer(c);
    };
    engine->start();
    engine->set("m0301", J("2"));
    ASSERT_TRUE(port->waitForCommand("EX0301;"));
    EXPECT_TRUE(rec.hasState("m0301", J("1")));
    EXPECT_EQ(engine->snapshot().at("m0301"), "1");
}

TEST_F(EngineLink, ReaderFramesLines) {
    struct {
        std::vector<std::string> chunks;
        std::string line;  // as reported to traffic, with its ";"
    } cases[] = {
        {{"FA0140", "74000;"}, "FA014074000;"},
        {{"\r\nFB007", "030000;"}, "FB007030000;"},
        {{"M\x01"
          "D0\xff"
          "3;"},
         "MD03;"},
        {{"  KS025  ;"}, "KS025;"},
        {{"ID" + std::string(248, 'x') + ";"}, "ID" + std::string(198, 'x') + ";"},
    };
    make(SystemClock::instance(), false);
    engine->setMonitor(true);
    engine->start();
    for (auto& c : cases) {
        port->inject(" ;");
        for (auto& ch : c.chunks) port->inject(ch);
        EXPECT_TRUE(rec.waitFor([&](Recorder& r) {
            for (auto& [d, l] : r.traffic) {
                if (d == "rx" && l == c.line) return true;
            }
            return false;
        })) << c.line;
    }
    EXPECT_TRUE(rec.hasState("freqA", J(14074000)));
    EXPECT_TRUE(rec.hasState("modeA", J("CW-U")));
    EXPECT_TRUE(rec.hasState("radioId", J(std::string(198, 'x'))));
    std::lock_guard lk(rec.mu);
    for (auto& [d, l] : rec.traffic) {
        if (d == "rx") {
            EXPECT_NE(l, ";") << "an empty line was handed over";
        }
    }
}

TEST_F(EngineLink, MonitorReportsBothDirections) {
    make();
    engine->setMonitor(true);
    engine->start();
    engine->send("ZZ");
    ASSERT_TRUE(port->waitForCommand("ZZ"));  // written exactly as queued
    EXPECT_TRUE(rec.waitFor([](Recorder& r) {
        bool tx = false, rx = false;
        for (auto& [d, l] : r.traffic) {
            tx |= d == "tx" && l == "ZZ;";
            rx |= d == "rx" && l == "ID0800;";
        }
        return tx && rx;
    }));
}

TEST_F(EngineLink, PacingWaitsForTheAnswerOrTheTimeOut) {
    make(SystemClock::instance(), false);
    engine->start();
    ASSERT_TRUE(port->waitFor([](auto& w) { return w.size() >= 4; }));
    auto w = port->writes();
    // "AI0;" is a write: its pause is 40 ms plus line time; "ID;" gets no answer: about 89 ms.
    auto gap = [&](size_t i) { return w[i + 1].at - w[i].at; };
    EXPECT_GE(gap(0), 40ms);
    EXPECT_GE(gap(1), 85ms);
    EXPECT_LT(gap(1), 600ms);

    // Answered queries go no faster than one write per 20 ms.
    engine->close();
    make();
    engine->start();
    ASSERT_TRUE(port->waitFor([](auto& w) { return w.size() >= 20; }));
    w = port->writes();
    for (size_t i = 8; i + 1 < w.size(); ++i) EXPECT_GE(gap(i), 18ms) << w[i].bytes;
}

TEST_F(EngineLink, CloseWhileTransmittingSendsTx0First) {
    make();
    // A radio that obeys: the transmit flag follows its answers, and answers to polls sent
    // before "TX1;" still say receive.
    std::atomic<bool> keyed{false};
    port->responder = [&](const std::string& c) {
        if (c == "TX1;" || c == "TX0;") keyed = c == "TX1;";
        if (c == "TX;") return std::string(keyed ? "TX1;" : "TX0;");
        return answer(c);
    };
    engine->start();
    engine->set("tx", J(true));
    ASSERT_TRUE(port->waitForCommand("TX1;"));
    ASSERT_TRUE(port->waitFor([&](auto&) { return engine->txOn(); }));  // woken by each poll
    engine->close();
    auto cmds = port->commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "TX0;");
    EXPECT_TRUE(port->closed());
    auto t0 = std::chrono::steady_clock::now();
    engine->close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 50ms);
}

// "tx 0" accepted and its "TX0;" still queued when the link closes: the close writes it,
// since what counts is what reached the wire, not what was asked.
TEST_F(EngineLink, CloseAfterAnUnsentUnkeyStillUnkeys) {
    make();
    std::mutex gateMu;
    std::condition_variable gateCv;
    bool held = false, open = false;
    std::atomic<bool> keyed{false};
    port->responder = [&](const std::string& c) {
        if (c == "TX1;") keyed = true;
        // The writer is held in its next write after the key, as on a busy line.
        if (keyed && c != "TX1;" && c != "TX0;") {
            std::unique_lock lk(gateMu);
            held = true;
            gateCv.notify_all();
            gateCv.wait(lk, [&] { return open; });
        }
        return answer(c);
    };
    engine->start();
    engine->set("tx", J(1));
    ASSERT_TRUE(port->waitForCommand("TX1;"));
    {
        std::unique_lock lk(gateMu);
        ASSERT_TRUE(gateCv.wait_for(lk, 3s, [&] { return held; }));
    }
    engine->set("tx", J(0));  // queued behind the held write
    std::thread closer([&] { engine->close(); });
    std::this_thread::sleep_for(50ms);  // the close has begun: the writer will stop
    {
        std::lock_guard lk(gateMu);
        open = true;
    }
    gateCv.notify_all();
    closer.join();
    const auto cmds = port->commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "TX0;");
}

TEST_F(EngineLink, CloseInReceiveSendsNothingMore) {
    make();
    engine->start();
    ASSERT_TRUE(port->waitForCommand("SM0;"));
    engine->close();
    auto n = port->commands().size();
    std::this_thread::sleep_for(50ms);
    auto cmds = port->commands();
    EXPECT_EQ(cmds.size(), n);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "TX0;"), 0);
}

// A command passed on for someone else: its answer is the first line with the prefix, other
// lines (polls' answers) do not count, and no answer or a closing link ends the wait.
TEST_F(EngineLink, RequestWaitsForTheLineWithItsPrefix) {
    make();
    port->responder = [](const std::string& c) {
        if (c == "EX0301;") return std::string("FA014074000;EX03015;");
        return answer(c);
    };
    engine->start();
    EXPECT_EQ(engine->request("EX0301;", "EX0301", 2s), "EX03015");
    EXPECT_TRUE(port->waitForCommand("EX0301;"));

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->request("QQ;", "QQ", 300ms), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);

    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        engine->close();
    });
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(engine->request("QQ;", "QQ", 5s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
    closer.join();
    EXPECT_EQ(engine->request("FA;", "FA", 5s), std::nullopt) << "closed: nothing is sent";
}

// Five failed reads in a row, or a port that takes nothing for the write time-out: the link is
// lost, reported once, and the owner's close() from inside lost returns.
TEST(EngineLost, ReportedOnceAndCloseFromLostReturns) {
    struct Case {
        const char* name;
        void (*fail)(FakePort&);
        std::string error, log;
    };
    const Case cases[] = {
        {"reads", [](FakePort& p) { p.failReads("device gone"); }, "device gone",
         "CAT : lecture impossible (device gone)"},
        {"write time-out", [](FakePort& p) { p.failWrites(true, kWriteTimedOut); }, kWriteTimedOut,
         std::string("CAT : écriture impossible (") + kWriteTimedOut + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        auto owned = std::make_unique<FakePort>();
        FakePort* port = owned.get();
        port->responder = answer;
        Engine engine(std::move(owned), "FT-710", 38400, false);
        std::atomic<bool> closedInLost{false};
        auto cb = rec.callbacks();
        auto record = cb.lost;
        cb.lost = [&, record](const std::string& e) {
            record(e);
            engine.close();
            closedInLost = true;
            rec.note([] {});
        };
        engine.setCallbacks(cb);
        engine.start();
        ASSERT_TRUE(port->waitForCommand("SM0;"));
        c.fail(*port);
        ASSERT_TRUE(rec.waitFor([&](Recorder&) { return closedInLost.load(); }, 5000ms));
        std::this_thread::sleep_for(100ms);  // a second report would come now
        std::lock_guard lk(rec.mu);
        EXPECT_EQ(rec.lost, (std::vector<std::string>{c.error}));
        EXPECT_EQ(std::count(rec.logs.begin(), rec.logs.end(), c.log), 1);
        EXPECT_TRUE(port->closed());
    }
}

TEST_F(EngineLink, OwnerMayDropTheEngineFromInsideLost) {
    auto p = std::make_unique<FakePort>();
    FakePort* raw = p.get();
    std::mutex mu;
    std::condition_variable cv;
    bool gone = false;
    auto eng = std::make_shared<Engine>(std::move(p), "FT-710", 38400, false);
    std::shared_ptr<Engine>* slot = new std::shared_ptr<Engine>(eng);
    EngineCallbacks cb;
    cb.lost = [&, slot](const std::string&) {
        delete slot;  // the last owner lets go on the reader thread
        std::lock_guard lk(mu);
        gone = true;
        cv.notify_all();
    };
    eng->setCallbacks(cb);
    eng->start();
    std::weak_ptr<Engine> watch = eng;
    eng.reset();
    raw->failReads("unplugged");
    std::unique_lock lk(mu);
    ASSERT_TRUE(cv.wait_for(lk, 5s, [&] { return gone; }));
    EXPECT_TRUE(watch.expired());
}

TEST_F(EngineLink, WriteFailuresAreLoggedOnceAndNeverEndTheLink) {
    make();
    port->failWrites(true);
    engine->start();
    std::this_thread::sleep_for(800ms);
    port->failWrites(false);
    ASSERT_TRUE(port->waitForCommand("SM0;"));
    std::lock_guard lk(rec.mu);
    EXPECT_EQ(rec.logs, (std::vector<std::string>{"CAT : écriture impossible (write refused)"}));
    EXPECT_TRUE(rec.lost.empty());
    // Failed commands are dropped, not retried.
    auto cmds = port->commands();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AI0;"), 0);
}

TEST_F(EngineLink, TxTimeOutCutsALongTransmission) {
    make(clock);
    port->responder = [](const std::string& c) {
        return c == "TX;" ? std::string("TX1;") : answer(c);
    };
    engine->setTxLimit(60s);
    engine->start();
    ASSERT_TRUE(rec.waitFor([&](Recorder&) { return engine->txOn(); }));
    std::this_thread::sleep_for(1200ms);  // at least one housekeeping turn: still in time
    EXPECT_FALSE(port->waitForCommand("TX0;", 1, 10ms));
    clock.advance(61s);
    ASSERT_TRUE(port->waitForCommand("TX0;", 1, 3000ms));
    std::lock_guard lk(rec.mu);
    EXPECT_EQ(
        std::count(rec.logs.begin(), rec.logs.end(), "Émission coupée au bout de 1m0s (sécurité)"),
        1);
}

// A silent radio is declared dead by the writer's next turn after its 3 s, not at the next
// once-a-second housekeeping: counted in polls sent, so the test does not depend on the
// machine's speed.
TEST_F(EngineLink, SilenceEndsLivenessAtTheNextPollAfterTheWindow) {
    std::atomic<bool> silent{false};
    std::atomic<size_t> writesAtDeath{0};
    make(clock, false);
    port->responder = [&](const std::string& c) { return silent ? std::string() : answer(c); };
    auto cb = rec.callbacks();
    cb.alive = [&, inner = cb.alive](bool a) {
        if (!a) writesAtDeath = port->commands().size();
        inner(a);
    };
    engine->setCallbacks(std::move(cb));
    engine->start();
    ASSERT_TRUE(rec.waitFor([](Recorder& r) { return !r.alive.empty(); }));
    silent = true;
    std::this_thread::sleep_for(300ms);  // an answer already on its way lands first
    clock.advance(2999ms);
    std::this_thread::sleep_for(1200ms);  // more than one housekeeping turn: still in time
    EXPECT_TRUE(engine->alive());
    const size_t before = port->commands().size();
    clock.advance(1ms);
    ASSERT_TRUE(rec.waitFor([](Recorder& r) { return r.alive.size() >= 2; }));
    EXPECT_FALSE(engine->alive());
    // At most the query already in flight went out before the verdict.
    EXPECT_LE(writesAtDeath.load(), before + 1);
    std::lock_guard lk(rec.mu);
    EXPECT_EQ(rec.alive, (std::vector<bool>{true, false}));
}

TEST_F(EngineLink, PowerOnWakesTheRadioThenSwitchesItOn) {
    make(SystemClock::instance(), false);
    EXPECT_TRUE(engine->act("powerOn", J::object()));
    ASSERT_TRUE(port->waitForCommand("PS1;", 1, 3000ms));
    auto w = port->writes();
    auto wake = std::find_if(w.begin(), w.end(), [](auto& x) { return x.bytes == ";"; });
    auto on = std::find_if(w.begin(), w.end(), [](auto& x) { return x.bytes == "PS1;"; });
    ASSERT_NE(wake, w.end());
    EXPECT_GE(on->at - wake->at, 1100ms);
}

TEST_F(EngineLink, CloseCutsAPendingPowerOnShort) {
    make(SystemClock::instance(), false);
    engine->act("powerOn", J::object());
    ASSERT_TRUE(port->waitForCommand(";"));
    auto t0 = std::chrono::steady_clock::now();
    engine->close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    EXPECT_FALSE(port->waitForCommand("PS1;", 1, 10ms));
}

}  // namespace
}  // namespace tav

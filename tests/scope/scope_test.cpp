// The scope's commands, status messages, demonstration spectrum, ticks and their grid.
#include "scope/scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include <boost/asio/post.hpp>

#include "cat/tables.h"
#include "scope_fixture.h"
#include "util/net_loop.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::Recorder;
using test::ScriptedSource;

struct ScopeTest : ::testing::Test {
    NetLoop loop;
    Recorder rec;
    ScriptedSource source;
    Scope scope{rec.host(), source, loop.context()};
};

TEST_F(ScopeTest, DemoFrameWithoutRadioSitsOn7074kHzWith100kHz) {
    ScopeHost bare;  // no engine at all
    Scope s(bare, source, loop.context());
    auto f = s.buildFrame();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->size(), 878u);
    const Bytes wantStart = {0x53, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(f->begin(), f->begin() + 8), wantStart);
    ScopeHeader h;
    ASSERT_TRUE(readScopeHeader(*f, h));
    EXPECT_EQ(h.vfo, 7'074'000u);
    EXPECT_EQ(h.low, 7'024'000u);
    EXPECT_EQ(h.high, 7'124'000u);
    EXPECT_EQ(h.spanIdx, 6);
    EXPECT_EQ(h.modeCode, '4');
    EXPECT_EQ(source.readCount(), 0);
}

TEST(DemoFrequency, FollowsTheOperatingVfo) {
    struct Case {
        const char* what;
        std::optional<StateMap> state;
        std::uint32_t want;
    } cases[] = {
        {"no engine", std::nullopt, 7'074'000},
        {"empty state", StateMap{}, 7'074'000},
        {"VFO A", StateMap{{"vfo", 0}, {"freqA", 14'074'000}, {"freqB", 21'074'000}}, 14'074'000},
        {"no vfo key means A", StateMap{{"freqA", 3'573'000}, {"freqB", 21'074'000}}, 3'573'000},
        {"VFO B", StateMap{{"vfo", 1}, {"freqA", 14'074'000}, {"freqB", 21'074'000}}, 21'074'000},
        {"VFO B as a real number", StateMap{{"vfo", 1.0}, {"freqB", 21'074'000}}, 21'074'000},
        {"VFO B missing", StateMap{{"vfo", 1}, {"freqA", 14'074'000}}, 7'074'000},
        {"zero frequency", StateMap{{"freqA", 0}}, 7'074'000},
        {"negative frequency", StateMap{{"freqA", -5}}, 7'074'000},
        {"frequency as text", StateMap{{"freqA", "14074000"}}, 7'074'000},
        {"1 Hz is kept", StateMap{{"freqA", 1}}, 1},
    };
    for (auto& c : cases) EXPECT_EQ(demoFrequency(c.state), c.want) << c.what;
}

TEST_F(ScopeTest, DemoFrameUsesTheEnginesFrequency) {
    rec.state = StateMap{{"vfo", 1}, {"freqA", 7'000'000}, {"freqB", 50'313'000}};
    ScopeHeader h;
    ASSERT_TRUE(readScopeHeader(*scope.buildFrame(), h));
    EXPECT_EQ(h.vfo, 50'313'000u);
    EXPECT_EQ(h.low, 50'263'000u);
}

TEST_F(ScopeTest, SpanIsClampedAndDrivesTheDemoWindow) {
    struct Case {
        int set;
        int want;
        std::uint32_t low, high;
    } cases[] = {
        {-3, 0, 7'073'500, 7'074'500},
        {42, 9, 6'574'000, 7'574'000},
        {3, 3, 7'069'000, 7'079'000},
    };
    for (auto& c : cases) {
        scope.setSpan(c.set);
        ScopeHeader h;
        ASSERT_TRUE(readScopeHeader(*scope.buildFrame(), h));
        EXPECT_EQ(h.spanIdx, c.want) << c.set;
        EXPECT_EQ(h.low, c.low) << c.set;
        EXPECT_EQ(h.high, c.high) << c.set;
    }
}

// Where a frame peaks within `radius` points of `near`, smoothed over five points so that the
// floor's noise does not move it.
std::size_t peakNear(const Bytes& f, double near, int radius) {
    const int c = static_cast<int>(std::lround(near));
    std::size_t best = kLevelCount;
    int bestSum = -1;
    for (int i = std::max(2, c - radius); i <= std::min<int>(kLevelCount - 3, c + radius); ++i) {
        int sum = 0;
        for (int k = -2; k <= 2; ++k) sum += levels(f)[i + k];
        if (sum > bestSum) bestSum = sum, best = static_cast<std::size_t>(i);
    }
    return best;
}

// The highest level within two points of `at`.
int topAround(const Bytes& f, std::size_t at) {
    return *std::max_element(levels(f) + at - 2, levels(f) + at + 3);
}

TEST(DemoSpectrum, NoiseFloorAwayFromTheStations) {
    // 5 MHz has no station: the floor wanders within 56 ± 9 plus up to 13 of noise.
    for (double phase : {0.0, 1.7, 40.0}) {
        Bytes f = demoFrame(5'000'000, 6, phase);
        for (std::size_t i = 0; i < kLevelCount; ++i) {
            ASSERT_GE(levels(f)[i], 47) << i;
            ASSERT_LE(levels(f)[i], 78) << i;
        }
    }
}

// Tuned to a station, the demonstration shows it in the middle; it stands out at every phase.
TEST(DemoSpectrum, TunedStationPeaksInTheMiddle) {
    ASSERT_GE(demoStations().size(), 8u);
    constexpr double kMiddle = kLevelCount / 2.0;
    for (const DemoStation& s : demoStations()) {
        SCOPED_TRACE(s.freq);
        for (double phase : {0.0, 2.4, 17.0}) {
            Bytes f = demoFrame(s.freq, 6, phase);
            ScopeHeader h;
            ASSERT_TRUE(readScopeHeader(f, h));
            EXPECT_EQ(h.low + h.high, 2 * s.freq);
            const std::size_t at = peakNear(f, kMiddle, 30);
            EXPECT_NEAR(static_cast<double>(at), kMiddle, 3);
            EXPECT_GT(topAround(f, at), 78 + 10);
        }
    }
}

// As the radio is tuned around, a station stays on its own frequency in the window.
TEST(DemoSpectrum, StationKeepsItsFrequencyAsTheWindowMoves) {
    const std::uint32_t cw = 7'025'000;  // a narrow one
    for (int spanIdx : {3, 5, 6}) {
        const double hzPerPoint = static_cast<double>(kSpans[spanIdx]) / kLevelCount;
        for (double offset : {-0.4, -0.15, 0.0, 0.2, 0.45}) {
            const auto centre = static_cast<std::uint32_t>(cw + offset * kSpans[spanIdx]);
            SCOPED_TRACE(testing::Message() << "span " << kSpans[spanIdx] << " centre " << centre);
            Bytes f = demoFrame(centre, spanIdx, 1.0);
            const double want = kLevelCount / 2.0 - (static_cast<double>(centre) - cw) / hzPerPoint;
            const std::size_t at = peakNear(f, want, 10);
            EXPECT_NEAR(static_cast<double>(at), want, 3);
            EXPECT_GT(topAround(f, at), 78 + 10);
            if (std::abs(offset) > 0.1) {
                EXPECT_LE(levels(f)[kLevelCount / 2], 78);  // nothing where the radio is
            }
        }
    }
}

TEST_F(ScopeTest, CommandsAndStatusMessages) {
    using Statuses = std::vector<Json>;
    const Json running = {{"state", "running"}}, idle = {{"state", "idle"}};
    EXPECT_EQ(scope.status(), idle);
    scope.cmd("start");
    EXPECT_TRUE(scope.running());
    EXPECT_EQ(scope.status(), running);
    scope.cmd("retry");  // already running: no restart, no message
    scope.cmd("start");
    scope.cmd("pause");  // unknown: ignored
    scope.cmd("stop");
    EXPECT_FALSE(scope.running());
    scope.cmd("stop");
    scope.stopScope();
    auto st = rec.statusCopy();
    // Only the non-rate messages: a rate message may slip in if the run lasted a second.
    Statuses plain;
    for (auto& s : st)
        if (!s.contains("fps")) plain.push_back(s);
    EXPECT_EQ(plain, (Statuses{running, idle}));
    scope.cmd("retry");  // idle: starts
    EXPECT_TRUE(scope.running());
}

TEST_F(ScopeTest, DemoRunStreamsFramesAndReportsItsRate) {
    scope.start();
    ASSERT_TRUE(eventually([&] {
        for (auto& s : rec.statusCopy())
            if (s.contains("fps")) return true;
        return false;
    }));
    scope.stopScope();
    std::size_t n = rec.frameCount();
    EXPECT_GE(n, 5u);
    Json rate;
    for (auto& s : rec.statusCopy())
        if (s.contains("fps")) rate = s;
    EXPECT_EQ(rate["state"], "running");
    EXPECT_TRUE(rate["fps"].is_number_float());
    EXPECT_GT(rate["fps"].get<double>(), 3.0);
    EXPECT_LT(rate["fps"].get<double>(), 20.0);
    for (auto& f : rec.frames) EXPECT_EQ(f.size(), 878u);
    // A demonstration run never touches the bridge and writes no statistics.
    EXPECT_EQ(source.readCount(), 0);
    EXPECT_TRUE(rec.logCopy().empty());

    std::this_thread::sleep_for(300ms);
    EXPECT_LE(rec.frameCount(), n + 1);  // the loop ended
}

// The reader retries every 120 ms; the pages and the log hear of a fault once, and a start
// or a frame clears it.
TEST_F(ScopeTest, FaultIsToldOnceAndClearedByAFrameOrAStart) {
    rec.set(false, false);  // a real radio: the bridge is read
    const HwFault missing{HwFault::kNoLibrary, {"/opt/ftdi/libft4222.so", "libft4222.so"}, "why"};
    source.setFault(missing);
    scope.start();
    const Json told = {{"state", "running"},
                       {"fault", "noLibrary"},
                       {"searched", {"/opt/ftdi/libft4222.so", "libft4222.so"}}};
    auto plain = [&] {  // the statuses without the rate figure, which comes every second
        auto all = rec.statusCopy();
        std::erase_if(all, [](const Json& j) { return j.contains("fps"); });
        return all;
    };
    auto faulty = [&] {
        int n = 0;
        for (const auto& st : plain()) n += st.contains("fault");
        return n;
    };
    ASSERT_TRUE(eventually([&] { return faulty() == 1; }));
    ASSERT_TRUE(eventually([&] { return source.readCount() >= 5; }));
    EXPECT_EQ(faulty(), 1);
    EXPECT_EQ(plain()[1], told);
    EXPECT_EQ(scope.status(), told);  // what a page opened now gets
    // The rate figure carries it too, so that it does not wipe the notice.
    ASSERT_TRUE(eventually([&] { return rec.statusCopy().back().contains("fps"); }, 3s));
    EXPECT_EQ(rec.statusCopy().back()["fault"], "noLibrary");
    int logged = 0;
    for (const auto& l : rec.logCopy())
        logged += l.find("LibFT4222 introuvable") != std::string::npos;
    EXPECT_EQ(logged, 1);

    // Another fault is a change: told at once.
    source.setFault({HwFault::kBridgeDenied, {}, {}});
    ASSERT_TRUE(eventually([&] { return scope.status().value("fault", "") == "bridgeDenied"; }));

    // The bridge works again: the fault goes.
    source.setFault({});
    source.queue(Bytes(878, 0));
    ASSERT_TRUE(eventually([&] { return !scope.status().contains("fault"); }));
    EXPECT_EQ(plain().back(), (Json{{"state", "running"}}));

    // Stopped: no fault; started again: told afresh, after a plain start.
    source.setFault(missing);
    scope.stopScope();
    EXPECT_EQ(scope.status(), (Json{{"state", "idle"}}));
    const size_t before = plain().size();
    scope.start();
    ASSERT_TRUE(eventually([&] { return scope.status() == told; }));
    EXPECT_EQ(plain()[before], (Json{{"state", "running"}}));
    scope.end();
}

TEST_F(ScopeTest, QuickStopAndStartLeavesOneRunning) {
    for (int i = 0; i < 20; ++i) {
        scope.start();
        scope.stopScope();
    }
    scope.start();
    ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 3; }));
    EXPECT_TRUE(scope.running());
    // One run sends at most one frame per 85 ms slot, 12 or 13 a second however late; two
    // would send twice that.
    const std::size_t before = rec.frameCount();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(rec.frameCount() - before, 18u);
}

// A tick that throws is said once and the run goes on; a run whose ticks keep throwing stops
// and says why, rather than showing "running" over no frames.
TEST_F(ScopeTest, TicksThatThrowAreReportedAndAPersistentFailureStopsTheRun) {
    {
        std::lock_guard lk(rec.m);
        rec.failFrames = 3;
    }
    scope.start();
    ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 3; }));
    auto logs = rec.logCopy();
    EXPECT_EQ(std::count(logs.begin(), logs.end(),
                         "Spectre : image manquée (page hub refused the frame)"),
              1);
    EXPECT_EQ(scope.status()["state"], "running");

    {
        std::lock_guard lk(rec.m);
        rec.failFrames = -1;
    }
    ASSERT_TRUE(eventually([&] {
        const auto st = rec.statusCopy();
        return !st.empty() && st.back()["state"] == "idle";
    }));
    EXPECT_EQ(rec.statusCopy().back()["error"], "page hub refused the frame");
    EXPECT_EQ(scope.status()["state"], "idle");
    logs = rec.logCopy();
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) { return l.starts_with("Spectre arrêté"); }),
              1);
    scope.start();  // a new run starts as ever
    EXPECT_EQ(scope.status()["state"], "running");
    scope.stopScope();
}

// The grid, from 0 with 85 ms ticks: when each tick ends and when the next one fires.
TEST(TickGrid, LateTicksCatchUpOnceWithoutBunching) {
    struct Step {
        int endsAt;  // ms
        int wake;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"on time: the grid", {{90, 170}, {171, 255}, {300, 340}}},
        {"late by less than a tick: at once, then the slot after",
         {{90, 170}, {290, 290}, {291, 425}, {430, 510}}},
        {"late by several ticks: one at once, the missed ones dropped",
         {{90, 170}, {500, 500}, {505, 595}}},
        {"ending on the grid point counts as late", {{170, 170}, {175, 340}}},
    };
    const SteadyTime t0{};
    for (const auto& c : cases) {
        TickGrid grid(t0, 85ms);
        EXPECT_EQ(grid.first(), t0 + 85ms) << c.what;
        for (const Step& s : c.steps)
            EXPECT_EQ(grid.after(t0 + s.endsAt * 1ms), t0 + s.wake * 1ms)
                << c.what << ", tick ending at " << s.endsAt;
    }
}

// Ending or destroying the scope leaves its ticks on the loop, which must neither call the host
// again nor touch the scope; the loop goes on with its other work. Under AddressSanitizer a tick
// that reached the freed scope shows.
TEST(ScopeEnd, TicksOnTheLoopOutliveTheScopeHarmlessly) {
    enum class How { DestroyHere, DestroyOnTheLoop, EndFromAHostCall };
    struct Case {
        const char* what;
        How how;
    } cases[] = {
        {"destroyed on another thread", How::DestroyHere},
        {"destroyed on the loop's thread", How::DestroyOnTheLoop},
        {"ended from a host call inside a tick", How::EndFromAHostCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetLoop loop;
        Recorder rec;
        ScriptedSource source;
        std::unique_ptr<Scope> scope;
        std::atomic<bool> endNow{false};
        ScopeHost host = rec.host();
        host.pushFrame = [&, push = host.pushFrame](std::string f) {
            push(std::move(f));
            if (endNow.exchange(false)) scope->end();
        };
        scope = std::make_unique<Scope>(std::move(host), source, loop.context());
        auto onLoop = [&](std::function<void()> work) {  // and what the loop had before it
            auto ran = std::make_shared<std::promise<void>>();
            boost::asio::post(loop.context(), [work, ran] {
                work();
                ran->set_value();
            });
            return ran->get_future().wait_for(5s) == std::future_status::ready;
        };
        scope->start();
        ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 3; }));
        switch (c.how) {
            case How::DestroyHere:
                scope.reset();
                break;
            case How::DestroyOnTheLoop:
                ASSERT_TRUE(onLoop([&] { scope.reset(); }));
                break;
            case How::EndFromAHostCall:
                endNow = true;
                ASSERT_TRUE(eventually([&] { return !scope->running(); }));
                ASSERT_TRUE(onLoop([] {}));  // the rest of that tick
                break;
        }
        const std::size_t frames = rec.frameCount();
        const std::size_t statuses = rec.statusCopy().size();
        // Past the next ticks, the loop still runs other work.
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(onLoop([] {}));
        EXPECT_EQ(rec.frameCount(), frames);
        EXPECT_EQ(rec.statusCopy().size(), statuses);
        scope.reset();
    }
}

}  // namespace
}  // namespace tav

// The scope's commands, status messages, demonstration spectrum and frame loop.
#include "scope/scope.h"

#include <gtest/gtest.h>

#include "scope_fixture.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::Recorder;
using test::ScriptedSource;

struct ScopeTest : ::testing::Test {
    Recorder rec;
    ScriptedSource source;
    Scope scope{rec.host(), source};
};

TEST_F(ScopeTest, DemoFrameWithoutRadioSitsOn7074kHzWith100kHz) {
    ScopeHost bare;  // no engine at all
    Scope s(bare, source);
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

TEST(DemoSpectrum, NoiseFloorCarrierAndSignals) {
    std::array<simSig, kDemoSignals> quiet{};
    for (auto& s : quiet) s = {0.5, 0, 5};
    // The noise floor wanders within 56 ± 9 plus up to 13 of noise; the carrier sits mid-window.
    for (double phase : {0.0, 1.7, 40.0}) {
        Bytes f = demoFrame(7'074'000, 6, phase, quiet);
        for (std::size_t i = 0; i < kLevelCount; ++i) {
            int v = levels(f)[i];
            if (i >= 415 && i <= 435) continue;
            ASSERT_GE(v, 47) << i;
            ASSERT_LE(v, 78) << i;
        }
        EXPECT_GE(levels(f)[425], 197);
        EXPECT_LE(levels(f)[410], 78);
    }

    // One station at 20 % of the window, at a phase where its breathing is at its full height.
    std::array<simSig, kDemoSignals> one = quiet;
    one[0] = {0.2, 175, 2};
    double phase = (std::acos(-1.0) / 2 - 20 * 0.2) / 1.3;
    Bytes f = demoFrame(7'074'000, 6, phase, one);
    EXPECT_GE(levels(f)[170], 47 + 175);
    EXPECT_LE(levels(f)[180], 78);   // 5 widths away: floor again
}

TEST(DemoSpectrum, SevenStationsWithinTheirRanges) {
    auto sigs = makeDemoSignals();
    ASSERT_EQ(sigs.size(), 7u);
    for (const auto& s : sigs) {
        EXPECT_GE(s.pos, 0.0);
        EXPECT_LT(s.pos, 1.0);
        EXPECT_GE(s.amp, 55.0);
        EXPECT_LT(s.amp, 175.0);
        EXPECT_GE(s.w, 2.0);
        EXPECT_LT(s.w, 7.0);
        // Each one stands out of the floor at its place at some phase.
        int peak = 0;
        for (double phase = 0; phase < 5; phase += 0.08) {
            Bytes f = demoFrame(7'074'000, 6, phase, sigs);
            auto i = static_cast<std::size_t>(s.pos * kLevelCount + 0.5);
            if (i >= kLevelCount) i = kLevelCount - 1;
            peak = std::max(peak, int{levels(f)[i]});
        }
        EXPECT_GT(peak, 78) << s.pos;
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

TEST_F(ScopeTest, QuickStopAndStartLeavesOneRunning) {
    for (int i = 0; i < 20; ++i) {
        scope.start();
        scope.stopScope();
    }
    scope.start();
    ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 3; }));
    EXPECT_TRUE(scope.running());
}

}  // namespace
}  // namespace tav

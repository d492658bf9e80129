// The hardware path: staleness, transmit pass-through, after-transmit recovery, bridge resets
// and statistics, on a fake clock.
#include <gtest/gtest.h>

#include <future>

#include "scope/scope.h"
#include "scope_fixture.h"
#include "support/fake_clock.h"
#include "util/net_loop.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::Recorder;
using test::ScriptedSource;

// A hardware scope frame whose levels are `low` for the first `lowCount` points, else `high`.
Bytes hwFrame(int low, int lowCount, int high) {
    Bytes f = makeScopeFrame({0, 14'024'000, 14'124'000, 14'074'000, 6, '2'});
    for (std::size_t i = 0; i < kLevelCount; ++i)
        levels(f)[i] = static_cast<std::uint8_t>(static_cast<int>(i) < lowCount ? low : high);
    return f;
}

Bytes flat(int level) {
    return hwFrame(level, 0, level);
}

// A scope with a real radio (no demo) on a fake clock.
struct HwRig {
    HwRig() { rec.demo = false; }
    NetLoop loop;
    Recorder rec;
    ScriptedSource source;
    FakeClock clock;
    Scope scope{rec.host(), source, loop.context(), clock};
    SteadyTime lastGood = clock.now();

    // The reader stores `f`; the loop then builds this tick's frame.
    std::optional<Bytes> tick(const Bytes& f, bool tx = false) {
        source.queue(f);
        EXPECT_TRUE(scope.hwStep(lastGood));
        rec.set(false, tx);
        clock.advance(85ms);
        return scope.buildFrame();
    }
};

struct HardwareTest : ::testing::Test, HwRig {};

TEST_F(HardwareTest, NoFrameUntilTheFirstReadThenFramesUntilTwoSecondsOld) {
    EXPECT_FALSE(scope.buildFrame());
    source.queue(flat(100));
    ASSERT_TRUE(scope.hwStep(lastGood));
    EXPECT_EQ(scope.buildFrame(), flat(100));
    clock.advance(1999ms);
    EXPECT_TRUE(scope.buildFrame());
    clock.advance(1ms);
    EXPECT_FALSE(scope.buildFrame());
    // A failed read keeps the old frame, still stale.
    EXPECT_FALSE(scope.hwStep(lastGood));
    EXPECT_FALSE(scope.buildFrame());
}

// Before each case: a normal frame (mean 100, 20th percentile 20), then one transmitted frame.
struct RecoveryCase {
    const char* what;
    int baseLevel;                   // 0: the two-level baseline above
    std::vector<int> meansAfterTx;   // flat frames after the transmission
    std::chrono::milliseconds step;  // clock step between frames
    int flatFrames;                  // how many go out as the floor before one passes
};

TEST_F(HardwareTest, RecoveryAfterTransmission) {
    const RecoveryCase cases[] = {
        {"stable at once: five flat, the sixth passes",
         0,
         {100, 100, 100, 100, 100, 100, 100},
         85ms,
         5},
        {"exactly 90 % counts as stable", 0, {90, 90, 90, 90, 90, 90, 90}, 85ms, 5},
        {"89 % restarts the count",
         0,
         {100, 100, 100, 89, 100, 100, 100, 100, 100, 100, 100},
         85ms,
         9},
        {"never stable: the 4 s limit", 0, std::vector<int>(60, 50), 85ms, 48},
        {"a quiet base (mean 5) always takes 4 s", 5, std::vector<int>(60, 100), 85ms, 48},
        {"slow frames: the first one past 4 s passes", 0, {10, 10, 10, 10, 10}, 1500ms, 3},
    };
    for (const auto& c : cases) {
        HwRig t;  // fresh scope and clock
        Bytes base = c.baseLevel ? flat(c.baseLevel) : hwFrame(20, 170, 120);
        int floor = c.baseLevel ? c.baseLevel : 20;
        ASSERT_EQ(t.tick(base), base) << c.what;
        // While transmitting the radio's view is shown unaltered.
        ASSERT_EQ(t.tick(flat(250), true), flat(250)) << c.what;
        ASSERT_EQ(t.tick(flat(240), true), flat(240)) << c.what;

        int flats = 0;
        std::optional<Bytes> passed;
        for (int m : c.meansAfterTx) {
            auto f = t.tick(flat(m));
            t.clock.advance(c.step - 85ms);
            if (*f == flat(floor)) {
                ++flats;
                continue;
            }
            passed = f;
            EXPECT_EQ(*f, flat(m)) << c.what;
            break;
        }
        EXPECT_EQ(flats, c.flatFrames) << c.what;
        EXPECT_TRUE(passed) << c.what;
    }
}

TEST_F(HardwareTest, BaseComesFromTheLastFrameBeforeTransmitting) {
    tick(hwFrame(20, 170, 120));
    tick(hwFrame(30, 170, 130));  // the newer base: floor 30
    tick(flat(250), true);
    EXPECT_EQ(tick(flat(5)), flat(30));
    // Back on the air during the recovery: shown as is, and the recovery starts over.
    EXPECT_EQ(tick(flat(250), true), flat(250));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(flat(200)), flat(30)) << i;
    EXPECT_EQ(tick(flat(200)), flat(200));
    // That frame is the new base: its floor, and 170 is now below 90 % of its mean.
    tick(flat(250), true);
    EXPECT_EQ(tick(flat(170)), flat(200));
    EXPECT_EQ(tick(flat(170)), flat(200));
}

TEST_F(HardwareTest, ReaderResetsTheBridgeAfterThreeSecondsWithoutAFrame) {
    const std::string resetLine = "Spectre : flux FT4222 bloqué — réouverture du pont";
    EXPECT_FALSE(scope.hwStep(lastGood));
    clock.advance(3s);
    EXPECT_FALSE(scope.hwStep(lastGood));
    EXPECT_EQ(source.resetCount(), 0);
    clock.advance(1ms);
    EXPECT_FALSE(scope.hwStep(lastGood));
    EXPECT_EQ(source.resetCount(), 1);
    EXPECT_EQ(rec.logCopy(), std::vector<std::string>{resetLine});
    // The clock starts again from the reset, and a good frame restarts it too.
    clock.advance(2s);
    source.queue(flat(1));
    EXPECT_TRUE(scope.hwStep(lastGood));
    clock.advance(3s);
    EXPECT_FALSE(scope.hwStep(lastGood));
    EXPECT_EQ(source.resetCount(), 1);
    clock.advance(1ms);
    EXPECT_FALSE(scope.hwStep(lastGood));
    EXPECT_EQ(source.resetCount(), 2);
}

TEST_F(HardwareTest, StatisticsLine) {
    scope.hwStep(lastGood);
    scope.hwStep(lastGood);
    scope.logStats();
    Bytes f = makeScopeFrame({2, 14'000'000, 14'200'000, 14'250'000, 7, '2'});
    for (std::size_t i = 0; i < kLevelCount; ++i) levels(f)[i] = i < 425 ? 10 : 31;  // mean 20.5
    source.queue(f);
    scope.hwStep(lastGood);
    clock.advance(250ms);
    scope.logStats();
    EXPECT_EQ(rec.logCopy(),
              (std::vector<std::string>{"Spectre FT4222 : aucune trame valide (lectures=2) — "
                                        "vérifier menu SCU-LAN10=ON, câble USB, "
                                        "LibFT4222",
                                        "Spectre FT4222 : ok=1/3 âge=250ms span=7 vfo=14250000 "
                                        "niveaux[min=10 max=31 moy=20]"}));
}

TEST_F(HardwareTest, HardwareRunStopsSendingWhenFramesStopAndResets) {
    source.queue(flat(77));
    scope.start();
    ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 2; }));
    EXPECT_EQ(source.libraryPath(), "/opt/ftdi/libft4222.so");
    EXPECT_EQ(rec.logCopy().at(0), "Spectre : lecture FT4222 démarrée");

    clock.advance(2s);  // the only frame is now stale
    std::this_thread::sleep_for(200ms);
    std::size_t n = rec.frameCount();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(rec.frameCount(), n);
    // The rate measured over the stale second is 0; the state stays "running".
    clock.advance(1s);
    ASSERT_TRUE(eventually([&] {
        for (auto& s : rec.statusCopy())
            if (s.contains("fps") && s["fps"] == 0.0) return s["state"] == "running";
        return false;
    }));
    // More than 3 s since the last good frame: the reader resets the bridge; the loop's
    // statistics line says what was seen.
    clock.advance(10ms);
    ASSERT_TRUE(eventually([&] { return source.resetCount() >= 1; }));
    ASSERT_TRUE(eventually([&] {
        for (auto& l : rec.logCopy())
            if (l.rfind("Spectre FT4222 : ok=1/", 0) == 0) return true;
        return false;
    }));
    scope.stopScope();
}

// Before the program exits its scope threads are waited for, even one inside a slow read;
// stopping alone only tells them.
TEST_F(HardwareTest, EndWaitsForAReaderInsideTheBridge) {
    source.hold(true);
    scope.start();
    ASSERT_TRUE(source.waitInRead());
    scope.stopScope();
    auto ended = std::async(std::launch::async, [&] { scope.end(); });
    EXPECT_EQ(ended.wait_for(200ms), std::future_status::timeout)
        << "returned with the reader still reading";
    source.hold(false);
    EXPECT_EQ(ended.wait_for(5s), std::future_status::ready);
    const int reads = source.readCount();
    const std::size_t frames = rec.frameCount();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(source.readCount(), reads);
    EXPECT_EQ(rec.frameCount(), frames);
}

TEST_F(HardwareTest, RunStartedInDemoNeverReadsTheBridge) {
    rec.set(true, false);
    scope.start();
    ASSERT_TRUE(eventually([&] { return rec.frameCount() >= 3; }));
    rec.set(false, false);  // a radio connected meanwhile: this run still has no reader
    std::this_thread::sleep_for(200ms);
    scope.stopScope();
    EXPECT_EQ(source.readCount(), 0);
}

}  // namespace
}  // namespace tav

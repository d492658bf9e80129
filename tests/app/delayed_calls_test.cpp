// The delayed calls behind the idle quit: timers on a loop the caller runs.
#include "app/delayed_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "util/net_loop.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;

size_t threadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

template <typename Pred>
bool waitFor(Pred done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

TEST(DelayedCallsTest, RunsWhenDueAndCancelsOnDestruction) {
    NetLoop loop;
    std::atomic<int> ran{0};
    {
        DelayedCalls calls(loop.context());
        calls.after(10ms, [&] { ++ran; });
        calls.after(10ms, [&] { ++ran; });
        EXPECT_TRUE(waitFor([&] { return ran == 2; }));
        calls.after(std::chrono::hours(1), [&] { ++ran; });
        EXPECT_EQ(calls.pending(), 1u);
        calls.cancelAll();
        EXPECT_EQ(calls.pending(), 0u);
        calls.after(1ms, [&] { ++ran; });  // ignored once cancelled
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(ran, 2);
}

// Destroying the object while a call runs waits for it; calls due later never run.
TEST(DelayedCallsTest, DestructionWaitsForTheRunningCall) {
    NetLoop loop;
    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> late{0};
    {
        DelayedCalls calls(loop.context());
        calls.after(1ms, [&] {
            started = true;
            std::this_thread::sleep_for(200ms);
            finished = true;
        });
        calls.after(300ms, [&] { ++late; });
        ASSERT_TRUE(waitFor([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(late, 0);
}

// A call may cancel its own object's calls without waiting for itself.
TEST(DelayedCallsTest, ACallMayCancelTheRest) {
    NetLoop loop;
    DelayedCalls calls(loop.context());
    std::atomic<int> ran{0};
    calls.after(5ms, [&] {
        ++ran;
        calls.cancelAll();
    });
    calls.after(100ms, [&] { ++ran; });
    EXPECT_TRUE(waitFor([&] { return calls.pending() == 0; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ran, 1);
}

// A burst of calls (a page reconnecting in a loop arms one idle check per visit) costs no
// thread: under a process limit, one thread per call ran the program out of threads.
TEST(DelayedCallsTest, ABurstOfCallsCostsNoThread) {
    NetLoop loop;
    std::atomic<int> ran{0};
    DelayedCalls calls(loop.context());
    const size_t before = threadCount();
    for (int i = 0; i < 200; ++i)
        calls.after(i < 100 ? 20ms : std::chrono::hours(1), [&] { ++ran; });
    EXPECT_EQ(threadCount(), before);
    EXPECT_TRUE(waitFor([&] { return ran == 100; }));
    EXPECT_EQ(calls.pending(), 100u);
}

}  // namespace
}  // namespace tav::test

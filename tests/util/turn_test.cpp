// Turn: one holder at a time, while the owner's lock stays free for others.
#include "util/turn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tav {
namespace {

TEST(Turn, OneHolderAtATimeAndTheLockStaysFree) {
    std::mutex mu;
    Turn turn(mu);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> lockedDuring{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                Turn::Hold hold(turn);
                const int now = ++inside;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                // The owner's lock is not held across the work: others may read their fields.
                if (mu.try_lock()) {
                    mu.unlock();
                    ++lockedDuring;
                }
                std::this_thread::yield();
                --inside;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_GT(lockedDuring.load(), 0);
}

}  // namespace
}  // namespace tav

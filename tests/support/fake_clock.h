#pragma once
// A clock the test moves by hand: deadlines in the code under test follow it, waits do not.
#include <atomic>
#include <chrono>

#include "util/clock.h"

namespace tav {

class FakeClock final : public Clock {
public:
    SteadyTime now() const override { return SteadyTime(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<long long> ns_{1'000'000'000'000LL};
};

}  // namespace tav

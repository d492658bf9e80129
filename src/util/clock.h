#pragma once
// Time source that tests can replace. Only "what time is it" goes through here; code that
// has to wait still waits on real condition variables, so a fake clock only moves deadlines.
#include <atomic>
#include <chrono>

namespace tav {

using SteadyTime = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual SteadyTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    SteadyTime now() const override { return std::chrono::steady_clock::now(); }
    static const Clock& instance() {
        static SystemClock c;
        return c;
    }
};

// Manually advanced clock for tests.
class FakeClock final : public Clock {
public:
    SteadyTime now() const override { return SteadyTime(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<long long> ns_{1'000'000'000'000LL};
};

}  // namespace tav

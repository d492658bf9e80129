#pragma once
// Time source that tests can replace. Only "what time is it" goes through here; code that
// has to wait still waits on real condition variables, so a fake clock only moves deadlines.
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

}  // namespace tav

#pragma once
// One-shot stop signal shared by the threads of one scope run.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tav {

class StopSignal {
public:
    void fire() {
        {
            std::lock_guard lk(m_);
            fired_ = true;
        }
        cv_.notify_all();
    }
    bool fired() const {
        std::lock_guard lk(m_);
        return fired_;
    }
    // True when fired before `deadline`.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const {
        std::unique_lock lk(m_);
        return cv_.wait_until(lk, deadline, [&] { return fired_; });
    }
    template <class Rep, class Period>
    bool waitFor(std::chrono::duration<Rep, Period> d) const {
        return waitUntil(std::chrono::steady_clock::now() + d);
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool fired_ = false;
};

}  // namespace tav

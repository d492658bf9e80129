#pragma once
// A signal that fires once and stays fired; any number of threads may wait on it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tav {

class OneShot {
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
    void wait() const {
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return fired_; });
    }
    // True when fired before `deadline`.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const {
        std::unique_lock lk(m_);
        return cv_.wait_until(lk, deadline, [&] { return fired_; });
    }
    // True when fired within `d`.
    template <class Rep, class Period>
    bool waitFor(std::chrono::duration<Rep, Period> d) const {
        std::unique_lock lk(m_);
        return cv_.wait_for(lk, d, [&] { return fired_; });
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    bool fired_ = false;
};

}  // namespace tav

#include "app/delayed_calls.h"

#include <system_error>
#include <thread>

namespace tav {

void DelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> call) {
    {
        std::lock_guard lk(mu);
        if (cancelled) return;
        ++running;
    }
    try {
        start(delay, std::move(call));
    } catch (const std::system_error&) {
        // No thread to be had: the call is dropped, and nothing is left to wait for.
        std::lock_guard lk(mu);
        --running;
        cv.notify_all();
    }
}

void DelayedCalls::start(std::chrono::milliseconds delay, std::function<void()> call) {
    std::thread([this, delay, call = std::move(call)] {
        bool due;
        {
            std::unique_lock lk(mu);
            due = !cv.wait_for(lk, delay, [&] { return cancelled; });
        }
        if (due) call();
        // Notified under the lock: once it is released this thread touches nothing of the
        // object, which cancelAll() may then let its owner destroy.
        std::lock_guard lk(mu);
        --running;
        cv.notify_all();
    }).detach();
}

void DelayedCalls::cancelAll() {
    std::unique_lock lk(mu);
    cancelled = true;
    cv.notify_all();
    cv.wait(lk, [&] { return running == 0; });
}

size_t DelayedCalls::pending() const {
    std::lock_guard lk(mu);
    return running;
}

}  // namespace tav

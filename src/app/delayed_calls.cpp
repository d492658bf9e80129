#include "app/delayed_calls.h"

#include <system_error>

namespace tav {

bool DelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> call,
                         std::string* error) {
    std::lock_guard lk(mu_);
    if (cancelled_) return true;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            if (error) *error = e.what();
            return false;
        }
    }
    due_.emplace(std::chrono::steady_clock::now() + delay, std::move(call));
    cv_.notify_all();
    return true;
}

void DelayedCalls::run() {
    std::unique_lock lk(mu_);
    while (!cancelled_) {
        if (due_.empty()) {
            cv_.wait(lk);
            continue;
        }
        auto first = due_.begin();
        // A copy: cancelAll() may free the entry while this waits, and the wait reads the
        // deadline again when it wakes.
        const auto when = first->first;
        if (std::chrono::steady_clock::now() < when) {
            cv_.wait_until(lk, when);
            continue;
        }
        auto call = std::move(first->second);
        due_.erase(first);
        busy_ = true;
        lk.unlock();
        call();
        call = nullptr;  // what it captured goes off the lock
        lk.lock();
        busy_ = false;
    }
}

void DelayedCalls::cancelAll() {
    {
        std::lock_guard lk(mu_);
        cancelled_ = true;
        due_.clear();
    }
    cv_.notify_all();
    std::lock_guard jl(joinMu_);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

size_t DelayedCalls::pending() const {
    std::lock_guard lk(mu_);
    return due_.size() + (busy_ ? 1 : 0);
}

}  // namespace tav

#include "app/delayed_calls.h"

#include <boost/asio/steady_timer.hpp>

namespace tav {

void DelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> call) {
    {
        std::lock_guard lk(s_->mu);
        if (s_->cancelled) return;
        ++s_->waiting;
    }
    auto timer = std::make_shared<boost::asio::steady_timer>(io_, delay);
    timer->async_wait([s = s_, timer, call = std::move(call)](boost::system::error_code) mutable {
        {
            std::lock_guard lk(s->mu);
            --s->waiting;
            if (s->cancelled) return;
            s->busy = true;
            s->runner = std::this_thread::get_id();
        }
        call();
        call = nullptr;  // what it captured goes before cancelAll() may return
        {
            std::lock_guard lk(s->mu);
            s->busy = false;
        }
        s->done.notify_all();
    });
}

void DelayedCalls::cancelAll() {
    std::unique_lock lk(s_->mu);
    s_->cancelled = true;
    // Timers still waiting fire later and find the flag; only the running call is waited for.
    if (s_->busy && s_->runner == std::this_thread::get_id()) return;
    s_->done.wait(lk, [this] { return !s_->busy; });
}

size_t DelayedCalls::pending() const {
    std::lock_guard lk(s_->mu);
    return s_->cancelled ? 0 : s_->waiting + (s_->busy ? 1 : 0);
}

}  // namespace tav

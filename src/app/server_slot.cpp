#include "app/server_slot.h"

#include <chrono>

namespace tav {

bool ServerSlot::empty() const {
    std::lock_guard lk(mu_);
    return cur_ == nullptr;
}

bool ServerSlot::keep(const std::shared_ptr<LocalServer>& s) {
    {
        std::lock_guard lk(mu_);
        if (!cur_) {
            cur_ = s;
            std::erase_if(made_, [](const std::weak_ptr<LocalServer>& w) { return w.expired(); });
            made_.push_back(s);
            return true;
        }
    }
    s->stop();
    return false;
}

void ServerSlot::stop() {
    std::shared_ptr<LocalServer> s;
    {
        std::lock_guard lk(mu_);
        s.swap(cur_);
    }
    // Its connections live on: they hold the server until they end.
    if (s) s->stop();
}

void ServerSlot::endAll() {
    stop();
    std::vector<std::weak_ptr<LocalServer>> made;
    {
        std::lock_guard lk(mu_);
        made.swap(made_);
    }
    for (auto& w : made) {
        auto s = w.lock();
        if (!s) continue;
        s->stop();
        s->endConnections();
        // A connection only finishes its current reply, which never waits for the radio.
        s->waitIdle(std::chrono::seconds(5));
    }
}

std::shared_ptr<LocalServer> ServerSlot::current() const {
    std::lock_guard lk(mu_);
    return cur_;
}

}  // namespace tav

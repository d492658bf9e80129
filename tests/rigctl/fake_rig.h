#pragma once
// A radio for the rigctl and flrig tests: a state map that settings change the way the engine
// stores them, and a record of every setting.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rigctl/rig_access.h"

namespace tav::rigctl::test {

class FakeRig final : public RigAccess {
public:
    explicit FakeRig(StateMap st = {}) : state_(std::move(st)) {}

    StateMap snapshot() override {
        std::lock_guard lk(mu_);
        return state_;
    }
    void set(const std::string& key, const Json& value) override {
        std::lock_guard lk(mu_);
        sets_.emplace_back(key, value);
        state_[key] = value;
        if (key == "modeSet") {
            auto vfo = state_.find("vfo");
            bool b =
                vfo != state_.end() && vfo->second.is_number() && vfo->second.get<double>() == 1;
            state_[b ? "modeB" : "modeA"] = value;
        }
    }

    bool send(const std::string& cat) override {
        std::lock_guard lk(mu_);
        sent_.push_back(cat);
        return true;
    }

    void release() override { ++released_; }
    void seen() override { ++seen_; }
    int released() const { return released_.load(); }
    int seenCount() const { return seen_.load(); }

    std::vector<std::pair<std::string, Json>> sets() {
        std::lock_guard lk(mu_);
        return sets_;
    }
    std::vector<std::string> sent() {
        std::lock_guard lk(mu_);
        return sent_;
    }
    void put(const std::string& key, Json v) {
        std::lock_guard lk(mu_);
        state_[key] = std::move(v);
    }

private:
    std::mutex mu_;
    StateMap state_;
    std::vector<std::pair<std::string, Json>> sets_;
    std::vector<std::string> sent_;
    std::atomic<int> released_{0};
    std::atomic<int> seen_{0};
};

}  // namespace tav::rigctl::test

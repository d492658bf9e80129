#pragma once
// A radio for the rigctl and flrig tests: a state map that settings change the way the engine
// stores them, a record of every setting, action, raw command and query in order, the
// radio's scripted answers to queries, and how often the client was released or seen.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rigctl/rig_access.h"

namespace tav::rigctl::test {

class FakeRig final : public RigAccess {
public:
    // One thing a server asked of the radio.
    struct Call {
        enum Kind { Set, Act, Send, Request } kind;
        std::string name;  // key, action, CAT text or query
        Json value;        // the setting's value or the action's arguments
    };

    explicit FakeRig(StateMap st = {}) : state_(std::move(st)) {}

    StateMap snapshot() override {
        std::lock_guard lk(mu_);
        return state_;
    }
    void set(const std::string& key, const Json& value) override {
        std::lock_guard lk(mu_);
        calls_.push_back({Call::Set, key, value});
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
        calls_.push_back({Call::Send, cat, Json()});
        return true;
    }
    bool act(const std::string& name, const Json& args) override {
        std::lock_guard lk(mu_);
        calls_.push_back({Call::Act, name, args});
        return true;
    }
    // The scripted answer for the query's prefix, if any.
    std::optional<std::string> request(const std::string& cat, const std::string& prefix) override {
        std::lock_guard lk(mu_);
        calls_.push_back({Call::Request, cat, Json()});
        auto it = answers_.find(prefix);
        if (it == answers_.end()) return std::nullopt;
        return it->second;
    }

    void release() override { ++released_; }
    void seen() override { ++seen_; }
    int released() const { return released_.load(); }
    int seenCount() const { return seen_.load(); }

    std::vector<std::pair<std::string, Json>> sets() {
        std::lock_guard lk(mu_);
        std::vector<std::pair<std::string, Json>> out;
        for (const auto& c : calls_)
            if (c.kind == Call::Set) out.emplace_back(c.name, c.value);
        return out;
    }
    std::vector<std::string> sent() {
        std::lock_guard lk(mu_);
        std::vector<std::string> out;
        for (const auto& c : calls_)
            if (c.kind == Call::Send) out.push_back(c.name);
        return out;
    }
    std::vector<Call> calls() {
        std::lock_guard lk(mu_);
        return calls_;
    }
    void put(const std::string& key, Json v) {
        std::lock_guard lk(mu_);
        state_[key] = std::move(v);
    }
    // What the radio answers to a query beginning with `prefix` (the line without ";").
    void answer(const std::string& prefix, std::string line) {
        std::lock_guard lk(mu_);
        answers_[prefix] = std::move(line);
    }

private:
    std::mutex mu_;
    StateMap state_;
    std::vector<Call> calls_;
    std::map<std::string, std::string> answers_;
    std::atomic<int> released_{0};
    std::atomic<int> seen_{0};
};

}  // namespace tav::rigctl::test

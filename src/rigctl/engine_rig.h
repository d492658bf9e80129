#pragma once
// The radio as the rigctl and flrig servers see it in the program: the App's current engine, if
// any.
#include <chrono>
#include <functional>
#include <memory>

#include "cat/engine.h"
#include "rigctl/rig_access.h"

namespace tav::rigctl {

// Looks the engine up again for every request, so a reconnect or a switch to the demo is
// followed at once.
class EngineRig final : public RigAccess {
public:
    // How long a read-back waits for the radio; the radio answers a query within a few tens
    // of milliseconds, so this only bounds a radio that has stopped answering.
    static constexpr std::chrono::milliseconds kRequestWait{500};

    explicit EngineRig(std::function<std::shared_ptr<Engine>()> provider)
        : provider_(std::move(provider)) {}

    StateMap snapshot() override {
        auto engine = provider_ ? provider_() : nullptr;
        return engine ? engine->snapshot() : StateMap{};
    }
    void set(const std::string& key, const Json& value) override {
        if (auto engine = provider_ ? provider_() : nullptr) engine->set(key, value);
    }
    void send(const std::string& cat) override {
        if (auto engine = provider_ ? provider_() : nullptr) engine->send(cat);
    }
    bool act(const std::string& name, const Json& args) override {
        auto engine = provider_ ? provider_() : nullptr;
        return engine && engine->act(name, args);
    }
    std::optional<std::string> request(const std::string& cat, const std::string& prefix) override {
        auto engine = provider_ ? provider_() : nullptr;
        if (!engine) return std::nullopt;
        return engine->request(cat, prefix, kRequestWait);
    }

private:
    std::function<std::shared_ptr<Engine>()> provider_;
};

}  // namespace tav::rigctl

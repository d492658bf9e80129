#pragma once
// The radio as the rigctl and flrig servers see it in the program: the App's current engine, if
// any, acting for one keyer (a rigctl connection, the flrig server).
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

    EngineRig(std::function<std::shared_ptr<Engine>()> provider, Keyer keyer)
        : provider_(std::move(provider)), keyer_(std::move(keyer)) {}

    StateMap snapshot() override {
        auto engine = current();
        return engine ? engine->snapshot() : StateMap{};
    }
    void set(const std::string& key, const Json& value) override {
        if (auto engine = current()) engine->set(key, value, keyer_);
    }
    bool send(const std::string& cat) override {
        auto engine = current();
        return engine && engine->send(cat, keyer_);
    }
    void release() override {
        if (auto engine = current()) engine->release(keyer_.id);
    }
    void seen() override {
        if (auto engine = current()) engine->seen(keyer_.id);
    }
    bool act(const std::string& name, const Json& args) override {
        auto engine = current();
        return engine && engine->act(name, args, keyer_);
    }
    std::optional<std::string> request(const std::string& cat, const std::string& prefix) override {
        auto engine = current();
        if (!engine) return std::nullopt;
        return engine->request(cat, prefix, kRequestWait, keyer_);
    }

private:
    std::shared_ptr<Engine> current() const { return provider_ ? provider_() : nullptr; }

    std::function<std::shared_ptr<Engine>()> provider_;
    const Keyer keyer_;
};

}  // namespace tav::rigctl

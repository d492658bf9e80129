// A rigctl client's bytes, cut into lines as the server cuts them, through `handle` against a
// radio whose state is what the engine decodes from the simulated radio's answers, and whose
// settings go through the engine's own encoding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cat/engine_impl.h"
#include "silent_port.h"
#include "cat/polls.h"
#include "rigctl/commands.h"
#include "rigctl/line_reader.h"
#include "sim/sim_commands.h"
#include "support/fake_clock.h"

namespace {

// The answers a running link has seen after one turn of polls.
const std::vector<std::string>& pollAnswers() {
    static const std::vector<std::string> answers = [] {
        std::vector<std::string> out;
        tav::SimModel model = tav::initialSimModel();
        std::mt19937_64 rng(1);
        std::vector<std::string_view> asks{"ID;", "FA;", "FB;", "MD0;", "IF;", "TX;", "SM0;"};
        asks.insert(asks.end(), tav::kSlowPolls.begin(), tav::kSlowPolls.end());
        for (std::string_view ask : asks) {
            ask.remove_suffix(1);
            if (auto a = tav::sim::command(model, ask, 1.0, rng)) out.push_back(*a);
        }
        return out;
    }();
    return answers;
}

class EngineBackedRig final : public tav::rigctl::RigAccess {
public:
    EngineBackedRig() : engine_(std::make_unique<tav::fuzz::SilentPort>(), 38400, clock_) {
        for (const auto& a : pollAnswers()) engine_.handle(a);
    }
    tav::StateMap snapshot() override {
        std::lock_guard lk(engine_.mu);
        return engine_.state;
    }
    void set(const std::string& key, const tav::Json& value) override { engine_.set(key, value); }
    bool send(const std::string& cat) override {
        return engine_.queue("", cat, tav::SendQueue::Admit::IfRoom);
    }

private:
    tav::FakeClock clock_;
    tav::Engine::Impl engine_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EngineBackedRig rig;
    tav::rigctl::LineReader reader;
    const auto onLine = [&](std::string_view raw) {
        std::string_view line = tav::rigctl::trimLine(raw);
        if (line.empty()) return true;
        tav::rigctl::Reply r = tav::rigctl::handle(rig, line);
        // Every reply is whole lines: a client reading line by line would hang otherwise.
        if (!r.text.empty() && r.text.back() != '\n') __builtin_trap();
        return !r.quit;
    };
    if (reader.feed(std::string_view(reinterpret_cast<const char*>(data), size), onLine))
        reader.finish(onLine);
    return 0;
}

// Replies from the radio, cut into lines the way the engine's reader cuts them, through the
// decoder and into the engine's state. The engine's fields (modes, narrow flags, TX) feed back
// into the decoding of the next line, so a sequence of lines reaches more than one line alone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cat/engine_impl.h"
#include "silent_port.h"
#include "support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::FakeClock clock;
    tav::Engine::Impl engine(std::make_unique<tav::fuzz::SilentPort>(), 38400, clock);
    size_t updates = 0;
    engine.update = [&](tav::StateMap changed) {
        if (changed.empty()) __builtin_trap();  // an update always carries a change
        ++updates;
    };
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (c == ';') {
            const auto b = line.find_first_not_of(' ');
            if (b != std::string::npos)
                engine.handle(line.substr(b, line.find_last_not_of(' ') - b + 1));
            line.clear();
        } else if (c >= 32 && c <= 126 && line.size() < tav::Engine::Impl::kMaxLine) {
            line.push_back(static_cast<char>(c));
        }
    }
    // Whatever was decoded must survive the trip to the page.
    (void)tav::Json(engine.state).dump();
    return 0;
}

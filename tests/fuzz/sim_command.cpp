// Command text written to the simulated radio. Every answer ends in ";", and the radio still
// answers afterwards: an "ID;" written last must come back last.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/sim_radio.h"
#include "support/fake_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::FakeClock clock;
    tav::SimRadio radio(clock, 1);
    radio.write(std::string_view(reinterpret_cast<const char*>(data), size));
    clock.advance(std::chrono::milliseconds(1500));
    radio.write("ID;");
    // Room for every answer a 4 KiB input can draw, kept across inputs.
    static std::string out(1 << 20, '\0');
    tav::ReadResult r = radio.read(out.data(), out.size());
    if (r.failed() || r.n == out.size()) __builtin_trap();
    if (!std::string_view(out.data(), r.n).ends_with("ID0650;")) __builtin_trap();
    radio.close();
    return 0;
}

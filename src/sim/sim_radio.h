#pragma once
// A simulated FT-710 behind the byte-stream operations of a serial port, for the demonstration.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "cat/byte_stream.h"
#include "sim/sim_model.h"
#include "util/clock.h"

namespace tav {

class SimRadio final : public ByteStream {
public:
    // A fresh radio: 3645000 Hz LSB on VFO A, 3700000 Hz on VFO B, receiving. The clock drives
    // the S-meter's swing; the seed its noise.
    explicit SimRadio(const Clock& clock = SystemClock::instance(),
                      uint64_t seed = std::random_device{}());

    // Answers queued so far; waits about 100 ms for one, then returns 0 bytes and no error.
    ReadResult read(char* buf, size_t cap) override;
    // Every command of the call is interpreted at once, its answers queued together in order.
    std::string write(std::string_view bytes) override;
    // For good; answers not yet read are dropped.
    void close() override;

private:
    void command(std::string_view text);  // mu_ held
    void reply(std::string_view text);    // mu_ held

    const Clock& clock_;
    mutable std::mutex mu_;
    std::condition_variable pending_;  // an answer was queued or the radio closed
    std::string out_;                  // answers not yet read, oldest first
    bool closed_ = false;
    SimModel model_;
    SteadyTime start_;
    std::mt19937_64 rng_;
};

}  // namespace tav

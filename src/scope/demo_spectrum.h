#pragma once
// The synthetic spectrum of the demonstration: a wavy noise floor and a table of stations at
// fixed frequencies of the bands, so that tuning to one brings it to the middle of the window
// and keeps it there.
#include <cstdint>
#include <optional>
#include <span>

#include "cat/state.h"
#include "scope/scope_frame.h"

namespace tav {

struct DemoStation {
    std::uint32_t freq;  // Hz, where the station sits on the band
    double amp;          // peak height in levels above the floor
    double widthHz;      // half-width of its hump, in Hz
    double fade;         // 0: steady carrier; up to 1: how deep its level breathes
};

// Every station the demonstration knows, by frequency.
std::span<const DemoStation> demoStations();

inline constexpr std::uint32_t kDemoDefaultFreq = 7'074'000;

// The frequency the demo window is built around: freqB when "vfo" is 1, else freqA; the
// default when that value is missing or below 1, or when there is no engine at all.
std::uint32_t demoFrequency(const std::optional<StateMap>& snapshot);

// One demo frame around `freq` at animation phase `phase`.
Bytes demoFrame(std::uint32_t freq, int spanIdx, double phase);

}  // namespace tav

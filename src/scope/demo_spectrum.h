#pragma once
// The synthetic spectrum of the demonstration: a wavy noise floor, a few fixed stations that
// breathe, and a strong carrier in the middle of the window.
#include <array>
#include <optional>

#include "cat/state.h"
#include "scope/scope_frame.h"

namespace tav {

struct simSig {
    double pos = 0;  // across the span, 0..1
    double amp = 0;  // peak height in levels
    double w = 0;    // width in points
};

inline constexpr std::size_t kDemoSignals = 7;
inline constexpr std::uint32_t kDemoDefaultFreq = 7'074'000;

// Signals drawn once for the life of the process.
std::array<simSig, kDemoSignals> makeDemoSignals();

// The frequency the demo window is built around: freqB when "vfo" is 1, else freqA; the
// default when that value is missing or below 1, or when there is no engine at all.
std::uint32_t demoFrequency(const std::optional<StateMap>& snapshot);

// One demo frame at animation phase `phase`.
Bytes demoFrame(std::uint32_t freq, int spanIdx, double phase, const std::array<simSig, kDemoSignals>& sigs);

}  // namespace tav

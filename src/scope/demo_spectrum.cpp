#include "scope/demo_spectrum.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "cat/tables.h"

namespace tav {
namespace {

// Per thread, so that overlapping runs never share a generator.
double uniform01() {
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(gen);
}

// A numeric state value, or nothing for a missing or non-numeric one.
std::optional<double> number(const StateMap& s, const char* key) {
    auto it = s.find(key);
    if (it == s.end() || !it->second.is_number()) return std::nullopt;
    return it->second.get<double>();
}

}  // namespace

std::array<simSig, kDemoSignals> makeDemoSignals() {
    std::array<simSig, kDemoSignals> sigs;
    for (auto& s : sigs) {
        s.pos = uniform01();
        s.amp = 120 * uniform01() + 55;
        s.w = 5 * uniform01() + 2;
    }
    return sigs;
}

std::uint32_t demoFrequency(const std::optional<StateMap>& snapshot) {
    if (!snapshot) return kDemoDefaultFreq;
    auto vfo = number(*snapshot, "vfo");
    auto f = number(*snapshot, vfo && *vfo == 1 ? "freqB" : "freqA");
    // Above what 32 bits hold the value cannot be a frequency of this radio.
    if (!f || *f < 1 || *f > 4294967295.0) return kDemoDefaultFreq;
    return static_cast<std::uint32_t>(*f);
}

Bytes demoFrame(std::uint32_t freq, int spanIdx, double phase, const std::array<simSig, kDemoSignals>& sigs) {
    std::uint32_t span = static_cast<std::uint32_t>(spans[spanIdx]);
    Bytes f = makeScopeFrame({0, freq - span / 2, freq + span / 2, freq,
                              static_cast<std::uint8_t>(spanIdx), '4'});
    // Each signal's breathing depends only on the phase: once per frame, not per point.
    std::array<double, kDemoSignals> breath;
    for (std::size_t k = 0; k < kDemoSignals; ++k) breath[k] = 0.3 * std::sin(20 * sigs[k].pos + 1.3 * phase) + 0.7;
    std::uint8_t* lv = levels(f);
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        double x = static_cast<double>(i) / kLevelCount;
        double v = 9 * std::sin(6 * x + 0.5 * phase) + 56 + 13 * uniform01();
        for (std::size_t k = 0; k < kDemoSignals; ++k) {
            double g = (x - sigs[k].pos) * kLevelCount / sigs[k].w;
            v += sigs[k].amp * std::exp(-g * g) * breath[k];
        }
        double c = (x - 0.5) * kLevelCount / 3;
        v += 150 * std::exp(-c * c);
        lv[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return f;
}

}  // namespace tav

#include "scope/demo_spectrum.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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

std::span<const DemoStation> demoStations() {
    // Even at the bottom of its breathing each one stands 45 levels or more above the floor.
    static constexpr DemoStation kStations[] = {
        {1'840'000, 100, 1300, 0.3},   // FT8
        {3'530'000, 90, 60, 0.4},      // CW
        {3'560'000, 110, 60, 0.3},     // CW
        {3'573'000, 120, 1300, 0.3},   // FT8
        {3'620'000, 100, 1200, 0.5},   // SSB
        {3'665'000, 150, 1200, 0.6},   // SSB
        {3'690'000, 90, 1200, 0.5},    // SSB
        {7'012'000, 80, 60, 0.4},      // CW
        {7'025'000, 110, 60, 0.3},     // CW
        {7'030'500, 80, 60, 0.4},      // CW
        {7'060'000, 90, 1200, 0.5},    // SSB
        {7'074'000, 120, 1300, 0.3},   // FT8, the band's dial frequency
        {7'095'000, 140, 1200, 0.6},   // SSB
        {7'110'000, 90, 1200, 0.5},    // SSB
        {7'160'000, 100, 1200, 0.5},   // SSB
        {7'325'000, 170, 2500, 0.0},   // AM broadcast, 41 m
        {7'370'000, 130, 2500, 0.0},   // AM broadcast, 41 m
        {10'120'000, 90, 60, 0.4},     // CW
        {10'136'000, 110, 1300, 0.3},  // FT8
        {14'025'000, 100, 60, 0.4},    // CW
        {14'040'000, 80, 60, 0.4},     // CW
        {14'074'000, 130, 1300, 0.3},  // FT8
        {14'195'000, 150, 1200, 0.6},  // SSB
        {14'230'000, 90, 1200, 0.5},   // SSB
        {18'100'000, 110, 1300, 0.3},  // FT8
        {21'074'000, 120, 1300, 0.3},  // FT8
        {24'915'000, 100, 1300, 0.3},  // FT8
        {28'074'000, 120, 1300, 0.3},  // FT8
        {50'313'000, 90, 1300, 0.3},   // FT8
    };
    return kStations;
}

std::uint32_t demoFrequency(const std::optional<StateMap>& snapshot) {
    if (!snapshot) return kDemoDefaultFreq;
    auto vfo = number(*snapshot, "vfo");
    auto f = number(*snapshot, vfo && *vfo == 1 ? "freqB" : "freqA");
    // Above what 32 bits hold the value cannot be a frequency of this radio.
    if (!f || *f < 1 || *f > 4294967295.0) return kDemoDefaultFreq;
    return static_cast<std::uint32_t>(*f);
}

Bytes demoFrame(std::uint32_t freq, int spanIdx, double phase) {
    const auto span = static_cast<std::uint32_t>(kSpans[spanIdx]);
    const std::uint32_t low = freq - span / 2;
    Bytes f =
        makeScopeFrame({0, low, freq + span / 2, freq, static_cast<std::uint8_t>(spanIdx), '4'});
    const double hzPerPoint = static_cast<double>(span) / kLevelCount;
    // The stations in the window (and a few half-widths beyond), each with this frame's height
    // and its hump's half-width in points: a narrow one stays two points wide.
    struct Hump {
        double at, amp, w;
    };
    std::vector<Hump> humps;
    for (const DemoStation& s : demoStations()) {
        const double at = (static_cast<double>(s.freq) - low) / hzPerPoint;
        const double w = std::max(s.widthHz / hzPerPoint, 2.0);
        if (at < -4 * w || at > kLevelCount + 4 * w) continue;
        const double breath = 1 - s.fade * (0.5 + 0.5 * std::sin(1.3 * phase + s.freq % 997));
        humps.push_back({at, s.amp * breath, w});
    }
    std::uint8_t* lv = levels(f);
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        const double x = static_cast<double>(i) / kLevelCount;
        double v = 9 * std::sin(6 * x + 0.5 * phase) + 56 + 13 * uniform01();
        for (const Hump& h : humps) {
            const double g = (static_cast<double>(i) - h.at) / h.w;
            v += h.amp * std::exp(-g * g);
        }
        lv[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
    }
    return f;
}

}  // namespace tav

/*
 * Builds complete frames at the offsets the decoder itself uses, and joins or cuts them into
 * streams that begin or end anywhere.
 */
#pragma once
// Radio frames and byte streams made to order for the scope tests.
#include <cstdint>
#include <vector>

#include "scope/radio_frame.h"

namespace tav::test {

struct RadioSpec {
    std::uint32_t vfo = 14'074'000;
    std::uint8_t spanByte = 6;
    std::uint8_t family = 0;
    std::uint8_t modeByte = 0x20;
    std::uint32_t fixedLow = 0;
    std::uint8_t fill = 0x80;  // every spectrum byte
};

// Highest byte first: 14,000,000 is stored as 00 D5 9F 80.
inline void putBE32(Bytes& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Bytes that no field claims hold 0x11. The trailer is always written, so a frame without one has
// to be made with slice().
inline Bytes radioFrame(const RadioSpec& s = {}) {
    Bytes f(kRadioFrameSize, 0x11);
    for (std::size_t i = 0; i < kLevelCount; ++i) f[i] = s.fill;
    f[kOffMode] = s.modeByte;
    f[kOffSpan] = s.spanByte;
    f[kOffFamily] = s.family;
    putBE32(f, kOffVfo, s.vfo);
    putBE32(f, kOffFixedLow, s.fixedLow);
    for (int i = 0; i < 4; ++i) f[kTrailerOffset + i] = kTrailer[i];
    return f;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Nothing checks the range: from + n must not exceed b.size().
inline Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + from, b.begin() + from + n);
}

inline std::uint32_t frameVfo(const Bytes& radio) {
    return radioFields(radio.data()).vfo;
}

}  // namespace tav::test

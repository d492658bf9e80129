#pragma once
// The radio's 4096-byte spectrum frames in the FT4222 byte stream: cutting them out at their
// trailer and reading their fields. Pure functions, no I/O.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "scope/scope_frame.h"

namespace tav {

inline constexpr std::size_t kRadioFrameSize = 4096;
inline constexpr std::size_t kTrailerOffset = 4092;
inline constexpr std::uint8_t kTrailer[4] = {0xFF, 0x01, 0xEE, 0x01};
// Above kStreamCap bytes without a frame, only the last kStreamKeep are kept.
inline constexpr std::size_t kStreamCap = 20480;
inline constexpr std::size_t kStreamKeep = 12288;

// Offsets of the fields the program uses.
inline constexpr std::size_t kOffMode = 2917;  // high nibble
inline constexpr std::size_t kOffSpan = 2932;  // low nibble
inline constexpr std::size_t kOffFamily = 2952;
inline constexpr std::size_t kOffVfo = 3032;       // big-endian
inline constexpr std::size_t kOffFixedLow = 3044;  // big-endian

// Takes the oldest complete frame out of `stream`: the first trailer at or after offset 4092
// closes it. A trailer nearer the start belongs to a frame whose beginning was never read.
// Without one, `stream` is left as it is.
std::optional<Bytes> cutRadioFrame(Bytes& stream);

// Appends one read to the stream, then applies the cap.
void appendStream(Bytes& stream, const std::uint8_t* data, std::size_t n);

struct RadioFields {
    std::uint8_t family = 0;  // 0 centre, 1 cursor, 2 fixed
    std::uint8_t spanIdx = 6;
    char modeCode = '0';
    std::uint32_t vfo = 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// `frame` holds kRadioFrameSize bytes.
RadioFields radioFields(const std::uint8_t* frame);

// The scope frame the page gets for one radio frame.
Bytes scopeFrameFromRadio(const Bytes& radio);

}  // namespace tav

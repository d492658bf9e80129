/*
 * Turns the bridge's raw bytes into scope frames. appendStream adds each read at the back of the
 * stream, cutRadioFrame takes one radio frame off the front, and scopeFrameFromRadio decodes its
 * fields with radioFields and copies its levels over.
 */
#include "scope/radio_frame.h"

#include <algorithm>
#include <iterator>

#include "cat/tables.h"

namespace tav {
namespace {

std::uint32_t getBE32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

}  // namespace

std::optional<Bytes> cutRadioFrame(Bytes& stream) {
    if (stream.size() < kRadioFrameSize) return std::nullopt;
    auto from = stream.begin() + kTrailerOffset;
    auto at = std::search(from, stream.end(), std::begin(kTrailer), std::end(kTrailer));
    if (at == stream.end()) return std::nullopt;
    auto end = at + 4;
    // The frame is the 4096 bytes ending with the trailer. A trailer found at 5000 gives bytes 908
    // to 5003, and the 908 before them are dropped with it.
    Bytes frame(end - kRadioFrameSize, end);
    stream = Bytes(end, stream.end());
    return frame;
}

void appendStream(Bytes& stream, const std::uint8_t* data, std::size_t n) {
    stream.insert(stream.end(), data, data + n);
    // 20000 bytes plus a read of 1000 exceed the cap, so the oldest 8712 go and 12288 stay.
    if (stream.size() > kStreamCap) stream.erase(stream.begin(), stream.end() - kStreamKeep);
}

RadioFields radioFields(const std::uint8_t* frame) {
    RadioFields f;
    f.family = frame[kOffFamily] > 2 ? 0 : frame[kOffFamily];
    int span = frame[kOffSpan] & 0x0F;
    // Nibbles 10 to 15 fall back to index 6 before the value indexes kSpans.
    f.spanIdx = static_cast<std::uint8_t>(span > 9 ? 6 : span);
    f.modeCode = "0123456789ABCDEF"[frame[kOffMode] >> 4];
    f.vfo = getBE32(frame + kOffVfo);
    std::uint32_t span32 = static_cast<std::uint32_t>(kSpans[f.spanIdx]);
    // Unsigned 32-bit on purpose: these are the radio's own 32-bit values.
    if (f.family == 2) {
        f.low = getBE32(frame + kOffFixedLow);
        f.high = f.low + span32;
    } else {
        f.low = f.vfo - span32 / 2;
        f.high = f.vfo + span32 / 2;
    }
    return f;
}

Bytes scopeFrameFromRadio(const Bytes& radio) {
    RadioFields rf = radioFields(radio.data());
    Bytes out = makeScopeFrame({rf.family, rf.low, rf.high, rf.vfo, rf.spanIdx, rf.modeCode});
    std::uint8_t* lv = levels(out);
    // The scale is inverted: a radio byte of 0 becomes level 255.
    for (std::size_t i = 0; i < kLevelCount; ++i) lv[i] = static_cast<std::uint8_t>(255 - radio[i]);
    return out;
}

}  // namespace tav

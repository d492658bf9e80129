/*
 * Writes and reads the header of a scope frame at fixed offsets, with numbers in little-endian
 * order whatever the machine's own; makeScopeFrame and readScopeHeader must keep the same offsets.
 */
#include "scope/scope_frame.h"

namespace tav {
namespace {

void putLE32(Bytes& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getLE32(const Bytes& f, std::size_t at) {
    std::uint32_t v = 0;
    // Starts from the highest byte: 01 02 00 00 gives 0x0201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | f[at + i];
    return v;
}

}  // namespace

Bytes makeScopeFrame(const ScopeHeader& h) {
    Bytes f(kScopeFrameSize, 0);
    f[0] = kScopeMagic;
    f[2] = h.family;
    f[3] = 1;  // exact: the edges are the radio's own
    putLE32(f, 8, h.low);
    putLE32(f, 12, h.high);
    putLE32(f, 16, h.vfo);
    f[24] = h.spanIdx;
    f[25] = static_cast<std::uint8_t>(h.modeCode);
    return f;
}

bool readScopeHeader(const Bytes& f, ScopeHeader& h) {
    // Size is tested first, so an empty `f` is never indexed, and `h` stays untouched on refusal.
    if (f.size() != kScopeFrameSize || f[0] != kScopeMagic) return false;
    h.family = f[2];
    h.low = getLE32(f, 8);
    h.high = getLE32(f, 12);
    h.vfo = getLE32(f, 16);
    h.spanIdx = f[24];
    h.modeCode = static_cast<char>(f[25]);
    return true;
}

}  // namespace tav

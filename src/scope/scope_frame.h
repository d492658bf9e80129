#pragma once
// The 878-byte binary message of one spectrum line, as the page reads it.
#include <cstdint>
#include <vector>

namespace tav {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kScopeFrameSize = 878;
inline constexpr std::size_t kLevelsOffset = 28;
inline constexpr std::size_t kLevelCount = 850;
inline constexpr std::uint8_t kScopeMagic = 0x53;  // "S"

struct ScopeHeader {
    std::uint8_t family = 0;  // 0 centre, 1 cursor, 2 fixed
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t vfo = 0;
    std::uint8_t spanIdx = 0;
    char modeCode = '0';
};

// A frame with this header (flags `exact` set) and all levels 0.
Bytes makeScopeFrame(const ScopeHeader& h);
// Reads the header back; false when `f` is not a scope frame (wrong size or magic).
bool readScopeHeader(const Bytes& f, ScopeHeader& h);

inline std::uint8_t* levels(Bytes& f) {
    return f.data() + kLevelsOffset;
}
inline const std::uint8_t* levels(const Bytes& f) {
    return f.data() + kLevelsOffset;
}

}  // namespace tav

#pragma once
// Reading the engine's state the way station programs need it: numbers, the VFO in use, split.
// Shared by the rigctl and flrig servers.
#include <cstdint>

#include "cat/state.h"
#include "util/numbers.h"

namespace tav::rigctl {

inline const Json& valueOf(const StateMap& st, const char* key) {
    static const Json kNone;
    auto it = st.find(key);
    return it == st.end() ? kNone : it->second;
}

// A state number: reals truncated toward zero, anything else 0.
inline int64_t numOf(const StateMap& st, const char* key) {
    const Json& v = valueOf(st, key);
    if (!v.is_number()) return 0;
    return num::fromJson(v, num::Rounding::TowardZero).value_or(0);
}

inline bool onB(const StateMap& st) {
    return numOf(st, "vfo") == 1;
}

// An on/off setting as the engine holds it: a boolean from the radio's answer, a number from a
// setting made a moment ago (before the radio confirms it).
inline bool flagOn(const StateMap& st, const char* key) {
    const Json& v = valueOf(st, key);
    if (v.is_boolean()) return v.get<bool>();
    return v.is_number() && v.get<double>() != 0;
}

inline bool splitOn(const StateMap& st) {
    return flagOn(st, "split");
}

}  // namespace tav::rigctl

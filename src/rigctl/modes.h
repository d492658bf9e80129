#pragma once
// Mode names between Hamlib's vocabulary and the radio's (the state's "modeA"/"modeB" texts).
#include <optional>
#include <string>
#include <string_view>

#include "cat/state.h"

namespace tav::rigctl {

struct HamlibMode {
    std::string_view name;  // Hamlib's mode name, as "get_mode" reports it
    int passband;           // Hz
};

// The Hamlib mode reported for a state value; anything unknown, missing or not a text is USB.
HamlibMode toHamlib(const Json& radioMode);

// The radio mode name for a Hamlib mode name (case-insensitive); anything unknown is "USB".
std::string fromHamlib(std::string_view hamlibMode);
// The same, with nothing for a name Hamlib does not use.
std::optional<std::string_view> knownFromHamlib(std::string_view hamlibMode);

}  // namespace tav::rigctl

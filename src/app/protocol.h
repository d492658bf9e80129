#pragma once
// Value readings shared by the page-message handlers.
#include <ctime>
#include <optional>
#include <string>

#include "cat/state.h"

namespace tav {

// Integer reading of a page value: a number truncated toward zero (saturated to the range), a
// boolean as 1 or 0, a text holding a decimal integer; nothing for anything else.
std::optional<long long> toInt(const Json& v);

// The page's numbers as the engine takes them: every number becomes a real, at any depth.
Json numbersAsReals(Json v);

// The two commands that set the radio's date and time: "DT0yyyymmdd;DT1hhmmss;".
std::string clockCommand(const std::tm& t);

}  // namespace tav

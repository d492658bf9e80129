#pragma once
// Value readings shared by the page-message handlers.
#include <ctime>
#include <optional>
#include <string>

#include "cat/state.h"

namespace tav {

// The page's numbers as the engine takes them: every number becomes a real, at any depth.
Json numbersAsReals(Json v);

// The two commands that set the radio's date and time: "DT0yyyymmdd;DT1hhmmss;".
std::string clockCommand(const std::tm& t);

}  // namespace tav

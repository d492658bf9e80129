#pragma once
// The radio state map: text keys to JSON-typed values (integer, real, boolean, text).
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace tav {

using Json = nlohmann::json;
using StateMap = std::map<std::string, Json>;

// Same type and same value. nlohmann's == treats 1 and 1.0 as equal; the state map does not.
bool sameValue(const Json& a, const Json& b);

}  // namespace tav

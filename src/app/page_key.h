#pragma once
// The page's key: a secret kept in the configuration folder and carried in the page's address.
// A WebSocket without it is refused, so another local user or program cannot drive the radio.
#include <optional>
#include <string>
#include <string_view>

namespace tav {

inline constexpr const char* kPageKeyFile = "page.key";

// The key stored in `dir`, or a new one written there readable by its owner only when there is
// none, it is malformed, or others could read or have written it. `note` says what went wrong
// when the stored key could not be used or a new one not kept (the key still serves this run).
// Empty when the system gives no random bytes.
std::string loadPageKey(const std::string& dir, std::string& note);

// The comparison takes the same time whichever character differs.
bool pageKeyMatches(std::string_view given, std::string_view key);

// The value of parameter `name` in a request target's query: "/ws?v=3&k=ab" gives "ab" for "k".
std::optional<std::string_view> queryParam(std::string_view target, std::string_view name);

}  // namespace tav

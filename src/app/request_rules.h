#pragma once
// Which requests the local server answers: loopback Host only, same-origin WebSocket only.
#include <cstdint>
#include <string_view>

namespace tav {

// "127.0.0.1:PORT" or "localhost:PORT", case-insensitive. Anything else may be a page of another
// site reaching us through a rebound DNS name.
bool hostAllowed(std::string_view host, uint16_t port);

// No Origin, or an http origin naming exactly the request's host and port.
bool originAllowed(std::string_view origin, bool hasOrigin, std::string_view host);

// Whether an If-None-Match value names `etag` (quoted, strong): "*", or one tag of a comma list,
// compared weakly (a W/ prefix is ignored), as a cache check does.
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag);

// The path of a request target, without its query string.
std::string_view targetPath(std::string_view target);

}  // namespace tav

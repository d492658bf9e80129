/*
 * Stateless checks on the text of an HTTP request: which Host and Origin are accepted, whether an
 * If-None-Match list names the current tag, and which path is asked for.
 */
#include "app/request_rules.h"

#include <string>

#include "util/strf.h"
#include "util/text.h"

namespace tav {

// The port must be written out: with port 8080, "LOCALHOST:8080" passes but a bare "localhost"
// does not.
bool hostAllowed(std::string_view host, uint16_t port) {
    if (port == 0) return false;
    const std::string p = strf(":%u", static_cast<unsigned>(port));
    return equalNoCase(host, "127.0.0.1" + p) || equalNoCase(host, "localhost" + p);
}

// The origin is compared with `host` as given, so the answer means something only once hostAllowed
// has accepted that host.
bool originAllowed(std::string_view origin, bool hasOrigin, std::string_view host) {
    if (!hasOrigin) return true;
    // Our own page's origin: http, same host and port. "null" and other opaque origins, and
    // any other scheme, are refused.
    constexpr std::string_view kScheme = "http://";
    if (origin.size() < kScheme.size() || !equalNoCase(origin.substr(0, kScheme.size()), kScheme))
        return false;
    return equalNoCase(origin.substr(kScheme.size()), host);
}

// Pass `etag` without "W/": the prefix is removed from the listed tags only, so `W/"a", "b"`
// matches `"a"`.
bool etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    if (trim(ifNoneMatch) == "*") return true;
    while (!ifNoneMatch.empty()) {
        const size_t comma = ifNoneMatch.find(',');
        std::string_view tag = trim(ifNoneMatch.substr(0, comma));
        if (tag.starts_with("W/")) tag.remove_prefix(2);
        if (!tag.empty() && tag == etag) return true;
        if (comma == std::string_view::npos) break;
        ifNoneMatch.remove_prefix(comma + 1);
    }
    return false;
}

std::string_view targetPath(std::string_view target) {
    // Without a '?', find gives npos and substr keeps the whole target.
    return target.substr(0, target.find('?'));
}

}  // namespace tav

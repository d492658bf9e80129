/*
 * Turns chunks of a byte stream into lines, and recognises lines shaped like HTTP. Bytes after the
 * last line feed wait in pending_ and are joined to the next chunk. A line over the limit clears
 * them and sets tooLong_, after which feed refuses further input. Once the stream has ended,
 * finish hands over an unterminated last line.
 */
#include "rigctl/line_reader.h"

#include <algorithm>

#include "util/text.h"

namespace tav::rigctl {

bool LineReader::deliver(std::string_view line,
                         const std::function<bool(std::string_view)>& onLine) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return onLine(line);
}

bool LineReader::feed(std::string_view data, const std::function<bool(std::string_view)>& onLine) {
    if (tooLong_) return false;
    while (!data.empty()) {
        size_t lf = data.find('\n');
        if (lf == std::string_view::npos) {
            // The limit counts a carriage return too, since deliver drops it only later: with a
            // limit of 4, "abcd\r" is refused.
            if (pending_.size() + data.size() > limit_) {
                tooLong_ = true;
                pending_.clear();
                return false;
            }
            pending_.append(data);
            return true;
        }
        std::string_view piece = data.substr(0, lf);
        data.remove_prefix(lf + 1);
        if (pending_.size() + piece.size() > limit_) {
            tooLong_ = true;
            pending_.clear();
            return false;
        }
        bool more;
        if (pending_.empty()) {
            more = deliver(piece, onLine);
        } else {
            pending_.append(piece);
            std::string line;
            // The swap empties pending_ before the callback runs, so the next line starts clean
            // whatever onLine returns.
            line.swap(pending_);
            more = deliver(line, onLine);
        }
        if (!more) return false;
    }
    return true;
}

bool LineReader::finish(const std::function<bool(std::string_view)>& onLine) {
    if (tooLong_ || pending_.empty()) return true;
    std::string line;
    line.swap(pending_);
    return deliver(line, onLine);
}

std::string_view trimLine(std::string_view s) {
    return trimView(s);
}

namespace {

// RFC 9110's token characters.
bool tokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool token(std::string_view s) {
    return !s.empty() && std::ranges::all_of(s, tokenChar);
}

}  // namespace

bool browserLine(std::string_view line) {
    line = trimView(line);
    // A space is no token character, so "Origin: x" matches but "F 1:2" does not.
    if (const size_t colon = line.find(':');
        colon != std::string_view::npos && token(line.substr(0, colon)))
        return true;
    // METHOD target HTTP/x
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return false;
    // "GET / HTTP/1.1" has sp1 = 3 and sp2 = 5, which leaves "HTTP/1.1" to test.
    return token(line.substr(0, sp1)) && line.substr(sp2 + 1).starts_with("HTTP/");
}

}  // namespace tav::rigctl

#pragma once
// Splits a connection's byte stream into command lines: a line ends at a line feed, a carriage
// return before it is dropped, and a line longer than the limit ends the connection.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tav::rigctl {

class LineReader {
public:
    static constexpr size_t kMaxLine = 65536;  // bytes before the line feed

    explicit LineReader(size_t limit = kMaxLine) : limit_(limit) {}

    // Calls `onLine` for every complete line in `data`, in order, until it returns false.
    // Returns false when the connection should end: `onLine` said so, or a line is too long.
    bool feed(std::string_view data, const std::function<bool(std::string_view)>& onLine);

    // At the end of the stream: the last line, when it had no line feed.
    bool finish(const std::function<bool(std::string_view)>& onLine);

    bool tooLong() const { return tooLong_; }
    // Bytes of a line begun and not yet ended.
    size_t pending() const { return pending_.size(); }

private:
    bool deliver(std::string_view line, const std::function<bool(std::string_view)>& onLine);

    size_t limit_;
    std::string pending_;
    bool tooLong_ = false;
};

// A command line without the white space around it (what `handle` expects).
std::string_view trimLine(std::string_view line);

// An HTTP request line ("POST / HTTP/1.1") or header ("Origin: http://…"): what a browser
// sends when a page posts to the port. No rigctl command has either shape.
bool browserLine(std::string_view line);

}  // namespace tav::rigctl

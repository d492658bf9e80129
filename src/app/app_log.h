#pragma once
// The application log: the last lines, for a page that opens, and each new line shown to the
// pages already open and printed on the console.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tav {

inline constexpr size_t kLogLines = 400;

class AppLog {
public:
    // `show` gets each new line once it is stored, with no lock held.
    using Show = std::function<void(const std::string& line)>;
    explicit AppLog(Show show) : show_(std::move(show)) {}
    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    void logf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void logLine(const std::string& line);   // already formatted; the console gets it too
    std::vector<std::string> lines() const;  // the last kLogLines, oldest first

private:
    const Show show_;
    mutable std::mutex mu_;  // a leaf: lines_
    std::deque<std::string> lines_;
};

}  // namespace tav

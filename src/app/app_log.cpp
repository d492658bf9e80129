#include "app/app_log.h"

#include <cstdarg>

#include "app/log.h"
#include "util/strf.h"

namespace tav {

void AppLog::logf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = vstrf(fmt, ap);
    va_end(ap);
    logLine(line);
}

void AppLog::logLine(const std::string& line) {
    // On the console too: beside station programs alone, no page may be open to show it.
    slog("%s", line.c_str());
    {
        std::lock_guard lk(mu_);
        lines_.push_back(line);
        while (lines_.size() > kLogLines) lines_.pop_front();
    }
    if (show_) show_(line);
}

std::vector<std::string> AppLog::lines() const {
    std::lock_guard lk(mu_);
    return {lines_.begin(), lines_.end()};
}

}  // namespace tav

#include "app/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/paths.h"
#include "util/strf.h"

namespace tav {

// std::localtime shares one buffer; this lock makes it safe across the program's threads.
std::tm localTime(std::time_t t) {
    static std::mutex m;
    std::lock_guard lk(m);
    const std::tm* p = std::localtime(&t);
    return p ? *p : std::tm{};
}

namespace {

std::mutex& outMu() {
    static std::mutex m;
    return m;
}

}  // namespace

std::string slogPrefix(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    const std::tm tm = localTime(system_clock::to_time_t(t));
    return strf("%02d:%02d:%02d.%03d ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

std::string fatalLine(std::chrono::system_clock::time_point t, const std::string& msg) {
    const std::tm tm = localTime(std::chrono::system_clock::to_time_t(t));
    return strf("%04d-%02d-%02d %02d:%02d:%02d %s\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, msg.c_str());
}

void slog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string line = vstrf(fmt, ap);
    va_end(ap);
    line = slogPrefix(std::chrono::system_clock::now()) + line + "\n";
    std::lock_guard lk(outMu());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void fatal(const std::string& msg) {
    {
        std::lock_guard lk(outMu());
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", msg.c_str());
        std::fflush(stderr);
    }
    // Only APPDATA: without it there is no agreed place for the file.
    const std::string appdata = platform::envVar("APPDATA");
    if (!appdata.empty()) {
        const std::string dir = platform::joinPath(appdata, "Tavrin710");
        platform::appendFile(platform::joinPath(dir, "710 Tavrin2.log"),
                             fatalLine(std::chrono::system_clock::now(), msg));
    }
    std::_Exit(1);
}

}  // namespace tav

#include "app/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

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

// The console's lines wait here for a thread of their own: a console nobody reads (a paused
// terminal, a pipe whose reader stalls) must never hold up the thread that logs, and the
// radio's writer is one of them.
struct Console {
    std::mutex mu;  // a leaf: lines, dropped, busy, started
    std::condition_variable wake, idle;
    std::deque<std::string> lines;
    size_t dropped = 0;
    bool busy = false;  // the writer holds lines it has not yet written
    bool started = false;
};

constexpr size_t kConsoleBacklog = 4000;

// Never destroyed: the writer may still run while the process exits.
Console& console() {
    static Console* c = new Console;
    return *c;
}

void writeOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void writeLines(Console& c) {
    std::unique_lock lk(c.mu);
    for (;;) {
        c.wake.wait(lk, [&] { return !c.lines.empty() || c.dropped > 0; });
        std::string text;
        for (auto& l : c.lines) text += l;
        c.lines.clear();
        if (c.dropped > 0)
            text +=
                slogPrefix(std::chrono::system_clock::now()) +
                strf("(%zu lignes de console perdues : la console ne lisait plus)\n", c.dropped);
        c.dropped = 0;
        c.busy = true;
        lk.unlock();
        writeOut(text);
        lk.lock();
        c.busy = false;
        if (c.lines.empty()) c.idle.notify_all();
    }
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
    Console& c = console();
    std::unique_lock lk(c.mu);
    if (!c.started) {
        try {
            std::thread([&c] { writeLines(c); }).detach();
            c.started = true;
        } catch (const std::system_error&) {
            writeOut(line);  // no thread to be had: written here, as it comes
            return;
        }
    }
    if (c.lines.size() >= kConsoleBacklog) {
        ++c.dropped;
        return;
    }
    c.lines.push_back(std::move(line));
    c.wake.notify_one();
}

bool flushConsole(std::chrono::milliseconds within) {
    Console& c = console();
    std::unique_lock lk(c.mu);
    return c.idle.wait_for(lk, within,
                           [&] { return c.lines.empty() && c.dropped == 0 && !c.busy; });
}

void fatal(const std::string& msg) {
    flushConsole();
    std::fprintf(stderr, "%s\n", msg.c_str());
    std::fflush(stderr);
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

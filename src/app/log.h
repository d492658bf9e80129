#pragma once
// The console log and the fatal end.
#include <chrono>
#include <ctime>
#include <string>

namespace tav {

// One console line on standard output, prefixed with the local time "HH:MM:SS.mmm ". Never
// waits for the console: lines are written in order by a thread of their own, and when the
// console stops taking them the excess is dropped and counted.
void slog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Waits until every line given so far is written, at most `within`; false when the console
// did not take them in time.
bool flushConsole(std::chrono::milliseconds within = std::chrono::seconds(2));

// Local calendar time of `t`; safe from any thread.
std::tm localTime(std::time_t t);

// "14:03:07.512 " for a given instant, local time.
std::string slogPrefix(std::chrono::system_clock::time_point t);

// "2026-03-05 09:07:02 message\n": one line of the fatal log file.
std::string fatalLine(std::chrono::system_clock::time_point t, const std::string& msg);

// Message to standard error, a line in APPDATA/Tavrin710/"710 Tavrin2.log", exit status 1.
[[noreturn]] void fatal(const std::string& msg);

}  // namespace tav

#pragma once
// printf-style formatting into a std::string; the program's log texts are printf formats.
#include <cstdarg>
#include <string>

namespace tav {

std::string vstrf(const char* fmt, va_list ap);
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Go-like duration text used in log lines: "45s", "3m0s", "1h2m3s".
std::string durationText(long long seconds);

}  // namespace tav

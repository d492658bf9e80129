/*
 * Text helpers between the program's UTF-8 strings and the wide Windows calls. Both conversions
 * call the system twice, first for the length and then to fill a string of that size; empty input
 * returns early because the system calls reject a zero length. Error texts are fetched wide and go
 * out through narrow().
 */
#pragma once
// UTF-8 to UTF-16 and back, and the system's message for an error code.
#include <windows.h>

#include <string>

namespace tav::platform {

inline std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

inline std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                  nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                          nullptr);
    return s;
}

inline std::string systemMessage(DWORD code) {
    wchar_t* buf = nullptr;
    // The system allocates the buffer, hence LocalFree below. Inserts are ignored because there
    // are no arguments to fill them.
    DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring w = n && buf ? std::wstring(buf, n) : std::wstring();
    if (buf) ::LocalFree(buf);
    // "Access is denied.\r\n" becomes "Access is denied"; a code without a text gives "error " and
    // its number.
    while (!w.empty() &&
           (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ' || w.back() == L'.'))
        w.pop_back();
    return w.empty() ? "error " + std::to_string(code) : narrow(w);
}

}  // namespace tav::platform

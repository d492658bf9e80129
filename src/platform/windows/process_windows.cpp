#include "platform/process.h"

#include <windows.h>

#include <mutex>
#include <thread>

#include "platform/windows/win_text.h"

namespace tav::platform {

namespace {

// One argument quoted the way the C runtime splits a command line back into argv.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++slashes;
        }
        if (i == arg.size()) {
            line.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            line.append(slashes * 2 + 1, L'\\');
        } else {
            line.append(slashes, L'\\');
        }
        line += arg[i];
    }
    line += L'"';
}

}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.empty()) return {};
    std::wstring w = widen(name);
    wchar_t buf[MAX_PATH * 2];
    DWORD n = ::SearchPathW(nullptr, w.c_str(), L".exe", MAX_PATH * 2, buf, nullptr);
    if (n == 0 || n >= MAX_PATH * 2) return {};
    DWORD attr = ::GetFileAttributesW(buf);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return narrow(std::wstring(buf, n));
}

bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string* error) {
    std::string exe = findOnPath(program);
    if (exe.empty()) {
        if (error) *error = systemMessage(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::wstring wexe = widen(exe);
    std::wstring line;
    appendQuoted(line, wexe);
    for (const auto& a : args) appendQuoted(line, widen(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(wexe.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                          &si, &pi)) {
        if (error) *error = systemMessage(::GetLastError());
        return false;
    }
    // Nothing to wait for: closing the handles lets the system forget the child when it ends.
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

namespace {

struct TermState {
    std::mutex mu;
    std::function<void()> onQuit;
    HANDLE event = nullptr;
    bool fired = false;
};

// Never destroyed: the watcher thread may still use it while the process exits.
TermState& termState() {
    static TermState* s = new TermState;
    return *s;
}

BOOL WINAPI onConsoleEvent(DWORD type) {
    TermState& s = termState();
    {
        std::lock_guard lk(s.mu);
        // After the first request, the default handling ends the process.
        if (s.fired) return FALSE;
    }
    ::SetEvent(s.event);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns: give the shutdown its time
        // (the system allows about five seconds).
        ::Sleep(4500);
    }
    return TRUE;
}

}  // namespace

void useUtf8Console() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

void raiseDescriptorLimit() {}  // sockets and handles have no per-process soft limit here

void onTerminationRequest(std::function<void()> onQuit) {
    TermState& s = termState();
    std::lock_guard lk(s.mu);
    s.onQuit = std::move(onQuit);
    if (s.event) return;
    s.event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!s.event) return;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::thread([&s] {
        ::WaitForSingleObject(s.event, INFINITE);
        std::function<void()> cb;
        {
            std::lock_guard lk(s.mu);
            s.fired = true;
            cb = s.onQuit;
        }
        if (cb) cb();
    }).detach();
}

}  // namespace tav::platform

#include "platform/instance.h"

#include <windows.h>

namespace tav::platform {

namespace {

class NamedMutex final : public InstanceLock {
public:
    explicit NamedMutex(HANDLE h) : h_(h) {}
    ~NamedMutex() override { release(); }
    void release() override {
        if (h_) ::CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_;
};

}  // namespace

// One copy per machine ("Global\\" spans the sessions), whatever the configuration folder.
std::unique_ptr<InstanceLock> acquireInstance(const std::string&) {
    HANDLE h = ::CreateMutexW(nullptr, FALSE, L"Global\\Tavrin710_v8_test");
    const DWORD err = ::GetLastError();
    if (h && err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return nullptr;
    }
    // A copy run by another user holds it and we may not open theirs.
    if (!h && err == ERROR_ACCESS_DENIED) return nullptr;
    // Creation failing for another reason: run as if alone.
    return std::make_unique<NamedMutex>(h);
}

}  // namespace tav::platform

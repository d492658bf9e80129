/*
 * Loads a DLL and hands it out as a DynLib that owns the module handle. A failed load returns
 * null, with the name and the system's message in `error`.
 */
#include "platform/dynlib.h"

#include <windows.h>

#include "platform/windows/win_text.h"

namespace tav::platform {

namespace {

class WinLib final : public DynLib {
public:
    explicit WinLib(HMODULE h) : h_(h) {}
    // Addresses obtained from symbol() must not be used after this, as the DLL may be unloaded.
    ~WinLib() override { ::FreeLibrary(h_); }
    void* symbol(const char* name) override {
        return reinterpret_cast<void*>(::GetProcAddress(h_, name));
    }

private:
    HMODULE h_;
};

}  // namespace

std::unique_ptr<DynLib> loadLibrary(const std::string& pathOrName, std::string& error) {
    HMODULE h = ::LoadLibraryW(widen(pathOrName).c_str());
    if (!h) {
        error = pathOrName + ": " + systemMessage(::GetLastError());
        return nullptr;
    }
    return std::make_unique<WinLib>(h);
}

}  // namespace tav::platform

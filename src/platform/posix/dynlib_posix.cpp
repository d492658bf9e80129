/*
 * Loads shared libraries through dlopen and returns each as an owning object whose destructor
 * calls dlclose, so a pointer obtained from symbol() must not be used once that object is gone.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace tav::platform {

namespace {

class PosixLib final : public DynLib {
public:
    explicit PosixLib(void* h) : h_(h) {}
    ~PosixLib() override { ::dlclose(h_); }
    void* symbol(const char* name) override { return ::dlsym(h_, name); }

private:
    void* h_;
};

}  // namespace

std::unique_ptr<DynLib> loadLibrary(const std::string& pathOrName, std::string& error) {
    void* h = ::dlopen(pathOrName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* msg = ::dlerror();
        error = msg ? msg : "cannot load " + pathOrName;
        return nullptr;
    }
    return std::make_unique<PosixLib>(h);
}

}  // namespace tav::platform

#pragma once
// Loading a shared library at run time and finding its functions.
#include <memory>
#include <string>

namespace tav::platform {

class DynLib {
public:
    virtual ~DynLib() = default;                 // unloads
    virtual void* symbol(const char* name) = 0;  // null when missing
};

// `pathOrName` with a folder separator is loaded from that path; a bare name goes through the
// system's search. Null on failure, with the system's message in `error`.
std::unique_ptr<DynLib> loadLibrary(const std::string& pathOrName, std::string& error);

}  // namespace tav::platform

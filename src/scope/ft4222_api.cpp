/*
 * Finds the vendor libraries and resolves their exported functions into one table of pointers.
 * ftLibraryPlan sets the order of candidates; loadFt4222Api walks them through loadFirst, which
 * hands each loaded library to a bind function and moves on when a name is missing. The reasons
 * for rejected candidates pile up in one error string. The returned table carries the library
 * handles too, since its pointers hold only while the libraries stay loaded.
 */
#include "scope/ft4222_api.h"

#include "platform/paths.h"

namespace tav {
namespace {

template <class Fn>
bool bind(platform::DynLib& lib, const char* name, Fn& fn, std::string& error) {
    fn = reinterpret_cast<Fn>(lib.symbol(name));
    if (!fn) error += std::string(name) + " absent; ";
    return fn != nullptr;
}

bool bindFt4222(platform::DynLib& lib, Ft4222Api& api, std::string& error) {
    bool ok = bind(lib, "FT4222_SPIMaster_Init", api.fT4222SpiMasterInit, error);
    // The call stands left of && so that it runs even after an earlier miss, and `error` then
    // names every absent function at once.
    ok = bind(lib, "FT4222_SetClock", api.fT4222SetClock, error) && ok;
    ok = bind(lib, "FT4222_SPIMaster_SingleRead", api.fT4222SpiMasterSingleRead, error) && ok;
    ok = bind(lib, "FT4222_UnInitialize", api.fT4222UnInitialize, error) && ok;
    return ok;
}

bool bindD2xx(platform::DynLib& lib, Ft4222Api& api, std::string& error) {
    bool ok = bind(lib, "FT_OpenEx", api.ftOpenEx, error);
    ok = bind(lib, "FT_SetTimeouts", api.ftSetTimeouts, error) && ok;
    ok = bind(lib, "FT_SetLatencyTimer", api.ftSetLatencyTimer, error) && ok;
    ok = bind(lib, "FT_Close", api.ftClose, error) && ok;
    return ok;
}

// Loads the first candidate for which `bindAll` finds every function.
template <class BindAll>
std::shared_ptr<platform::DynLib> loadFirst(const std::vector<std::string>& candidates,
                                            Ft4222Api& api, BindAll bindAll, std::string& error,
                                            std::vector<std::string>* tried) {
    for (const auto& c : candidates) {
        if (tried) tried->push_back(c);
        std::string why;
        // Loading runs the file's code: never one that another local user could have put there.
        // Bare names go through the system's own search.
        if (c.find_first_of("/\\") != std::string::npos && !platform::placedByUsOnly(c)) {
            error += c + ": missing or writable by other users, not loaded; ";
            continue;
        }
        std::shared_ptr<platform::DynLib> lib = platform::loadLibrary(c, why);
        if (!lib) {
            error += c + ": " + why + "; ";
            continue;
        }
        // A failed bind may leave pointers from this library in `api`. The next candidate that
        // loads overwrites them, with null where a name is absent, and if none succeeds
        // loadFt4222Api discards the table.
        if (bindAll(*lib, api, why)) return lib;
        error += c + ": " + why;
    }
    return nullptr;
}

}  // namespace

FtLibraryPlan ftLibraryPlan(const std::string& configured, const std::string& exeDir,
                            bool windows) {
    FtLibraryPlan plan;
    if (!configured.empty()) plan.ft4222.push_back(configured);
    if (windows) {
        for (const char* name : {"LibFT4222-64.dll", "LibFT4222.dll"})
            if (!exeDir.empty()) plan.ft4222.push_back(platform::joinPath(exeDir, name));
        plan.ft4222.insert(plan.ft4222.end(), {"LibFT4222-64.dll", "LibFT4222.dll"});
        if (!exeDir.empty()) plan.d2xx.push_back(platform::joinPath(exeDir, "ftd2xx.dll"));
        plan.d2xx.push_back("ftd2xx.dll");
    } else {
        // `d2xx` stays empty on this branch, which loadFt4222Api takes to mean one library for
        // both sets of functions.
        if (!exeDir.empty()) plan.ft4222.push_back(platform::joinPath(exeDir, "libft4222.so"));
        plan.ft4222.push_back("libft4222.so");
    }
    return plan;
}

std::optional<Ft4222Api> loadFt4222Api(const FtLibraryPlan& plan, std::string& error,
                                       std::vector<std::string>* tried) {
    Ft4222Api api;
    if (plan.d2xx.empty()) {
        auto both = [](platform::DynLib& lib, Ft4222Api& a, std::string& why) {
            bool ok = bindFt4222(lib, a, why);
            return bindD2xx(lib, a, why) && ok;
        };
        api.ft4222Lib = loadFirst(plan.ft4222, api, both, error, tried);
        api.d2xxLib = api.ft4222Lib;
    } else {
        api.ft4222Lib = loadFirst(plan.ft4222, api, bindFt4222, error, tried);
        // Without LibFT4222 the D2XX candidates are not attempted, so `tried` then lists only the
        // first set.
        if (api.ft4222Lib) api.d2xxLib = loadFirst(plan.d2xx, api, bindD2xx, error, tried);
    }
    // `error` can hold text on success too, from candidates passed over, so the return value alone
    // tells the outcome.
    if (!api.ft4222Lib || !api.d2xxLib) return std::nullopt;
    return api;
}

}  // namespace tav

// The report of an error that ends the program, taken where it is raised: the terminate handler
// runs on the failing thread before its stack is unwound, so the trace shows the fault's own
// frames, not only main's.
#include <cstdlib>
#include <exception>
#include <utility>

#include <boost/stacktrace.hpp>

#include "platform/process.h"

namespace tav::platform {

namespace {

FatalReport& installedReport() {
    static FatalReport report;
    return report;
}

[[noreturn]] void onTerminate() {
    std::string what;
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {}
    }
    const std::string trace = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    if (auto& report = installedReport()) report(what, trace);
    std::_Exit(1);
}

}  // namespace

void onFatalError(FatalReport report) {
    installedReport() = std::move(report);
    std::set_terminate(onTerminate);
}

}  // namespace tav::platform

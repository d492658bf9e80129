/*
 * Windows stub: startChild launches nothing, sets the error text and returns null.
 */
#include "platform/child_process.h"

namespace tav::platform {

std::unique_ptr<ChildProcess> startChild(const std::string&, const std::vector<std::string>&,
                                         const EnvChanges&, std::string& error) {
    error = "not available on Windows";
    return nullptr;
}

}  // namespace tav::platform

#include "platform/pty.h"

namespace tav::platform {

bool openPseudoTerminal(PseudoTerminal&, std::string& error) {
    error = "pseudo-terminals are not available on Windows";
    return false;
}

}  // namespace tav::platform

#include "platform/pty.h"

#include "platform/serial.h"

namespace tav::platform {

bool openPseudoTerminal(PseudoTerminal&, std::string& error) {
    error = "pseudo-terminals are not available on Windows";
    return false;
}

// The other end of the pair belongs to the client program; the speed is the radio's usual one
// and means nothing on a virtual pair.
std::unique_ptr<ByteStream> openVirtualPort(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no port of a null-modem pair chosen";
        return nullptr;
    }
    return openSerial(path, 38400, false, false, error);
}

std::string defaultVirtualPortPath(const std::string&) {
    return {};
}

}  // namespace tav::platform

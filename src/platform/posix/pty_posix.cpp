#include "platform/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/fd_stream.h"

namespace tav::platform {

bool openPseudoTerminal(PseudoTerminal& out, std::string& error) {
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    char name[128];
    if (::ptsname_r(fd, name, sizeof name) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    auto stream = FdStream::wrap(fd, error);
    if (!stream) return false;
    out.master = std::move(stream);
    out.farName = name;
    return true;
}

}  // namespace tav::platform

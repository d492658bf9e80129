#include "platform/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/paths.h"
#include "platform/posix/fd_stream.h"

namespace tav::platform {

namespace {

// The near end, non-blocking, and the far end's name. -1 on failure, with `error` set.
int openNearEnd(std::string& farName, std::string& error) {
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    char name[128];
    if (::ptsname_r(fd, name, sizeof name) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    farName = name;
    return fd;
}

// The target of the link at `path`, or nothing when `path` is not a symbolic link.
std::optional<std::string> linkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    char buf[512];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

// A link to a pseudo-terminal's far end is taken for one an earlier run left (its end is
// gone with that run); anything else at the path belongs to someone else.
bool isPortLink(const std::optional<std::string>& target) {
    return target && target->starts_with("/dev/pts/");
}

class VirtualPort final : public ByteStream {
public:
    VirtualPort(std::unique_ptr<FdStream> pty, std::string link, std::string target)
        : pty_(std::move(pty)), link_(std::move(link)), target_(std::move(target)) {}
    ~VirtualPort() override { close(); }

    ReadResult read(char* buf, size_t cap) override { return pty_->read(buf, cap); }
    std::string write(std::string_view bytes) override { return pty_->write(bytes); }
    void wakeWriter() override { pty_->wakeWriter(); }
    void close() override {
        pty_->close();
        // Only our own link: the user may have put something else there meanwhile.
        std::call_once(unlinked_, [&] {
            if (linkTarget(link_) == target_) ::unlink(link_.c_str());
        });
    }

private:
    std::unique_ptr<FdStream> pty_;
    const std::string link_;
    const std::string target_;
    std::once_flag unlinked_;
};

}  // namespace

bool openPseudoTerminal(PseudoTerminal& out, std::string& error) {
    std::string name;
    int fd = openNearEnd(name, error);
    if (fd < 0) return false;
    auto stream = FdStream::wrap(fd, error);
    if (!stream) return false;
    out.master = std::move(stream);
    out.farName = name;
    return true;
}

std::unique_ptr<ByteStream> openVirtualPort(const std::string& path, std::string& error) {
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists && !isPortLink(linkTarget(path))) {
        error = path + " exists and is not a link to a virtual port: left as it is";
        return nullptr;
    }
    std::string farName;
    int fd = openNearEnd(farName, error);
    if (fd < 0) return nullptr;
    // Raw from the start: a program that does not set the line up itself must not get its own
    // commands echoed back, nor wait for a line end. On Linux the near end sets the far end's
    // line.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B38400);
        (void)::tcsetattr(fd, TCSANOW, &tio);
    }
    auto stream = FdStream::wrap(fd, error);
    if (!stream) return nullptr;
    if (exists) ::unlink(path.c_str());
    if (::symlink(farName.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<VirtualPort>(std::move(stream), path, farName);
}

std::string defaultVirtualPortPath(const std::string& configDir) {
    return joinPath(configDir, "cat-port");
}

}  // namespace tav::platform

#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/paths.h"

namespace tav::platform {

namespace {

const char kLockName[] = "tavrin710.lock";

// flock belongs to the open file, so a second descriptor (or a second process) is refused, and
// O_CLOEXEC keeps programs we start from inheriting it and outliving us with the lock.
class FileLock final : public InstanceLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { release(); }
    void release() override {
        std::lock_guard lk(mu_);
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }

private:
    std::mutex mu_;
    int fd_;
};

}  // namespace

std::unique_ptr<InstanceLock> acquireInstance(const std::string& cfgDir) {
    makeDirs(cfgDir);
    std::string path = joinPath(cfgDir, kLockName);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file we cannot even create says nothing about another copy: run as if alone.
    if (fd < 0) return std::make_unique<FileLock>(-1);
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool held = errno == EWOULDBLOCK;
        ::close(fd);
        if (held) return nullptr;
        return std::make_unique<FileLock>(-1);
    }
    return std::make_unique<FileLock>(fd);
}

}  // namespace tav::platform

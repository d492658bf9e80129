#include "platform/posix/fd_stream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tav::platform {

namespace {

constexpr int kReadTimeoutMs = 100;
const char kClosed[] = "Serial port closed";
const char kWriteWoken[] = "Serial port write given up";

}  // namespace

std::unique_ptr<FdStream> FdStream::wrap(int fd, std::string& error) {
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int writeWake = wake < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (writeWake < 0) {
        error = std::strerror(errno);
        if (wake >= 0) ::close(wake);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FdStream>(fd, wake, writeWake);
}

FdStream::~FdStream() {
    close();
    ::close(wake_);
    ::close(writeWake_);
}

ReadResult FdStream::read(char* buf, size_t cap) {
    ReadResult r;
    if (cap == 0) return r;
    if (!enter()) {
        r.error = kClosed;
        return r;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    int rc = ::poll(fds, 2, kReadTimeoutMs);
    if (rc < 0) {
        if (errno != EINTR) r.error = std::strerror(errno);
    } else if (fds[1].revents != 0) {
        r.error = kClosed;
    } else if (fds[0].revents & POLLIN) {
        ssize_t n = ::read(fd_, buf, cap);
        if (n > 0) {
            r.n = static_cast<size_t>(n);
        } else if (n == 0) {
            // Readable yet nothing to read: the device went away.
            r.error = std::strerror(EIO);
        } else if (errno != EAGAIN && errno != EINTR) {
            r.error = std::strerror(errno);
        }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // With VMIN 0 a vanished device reads as silence; only poll tells them apart.
        r.error = std::strerror(EIO);
    }
    leave();
    return r;
}

std::string FdStream::write(std::string_view bytes) {
    using Steady = std::chrono::steady_clock;
    // One command per call, whole: writers from several threads must not interleave.
    std::lock_guard wl(writeMu_);
    if (!enter()) return kClosed;
    uint64_t wakesAtStart;
    {
        std::lock_guard lk(mu_);
        wakesAtStart = writeWakes_;
    }
    std::string err;
    const char* p = bytes.data();
    size_t left = bytes.size();
    // The time-out counts from the last byte the port took, so a slow line is not stuck.
    auto deadline = Steady::now() + kWriteTimeout;
    while (left > 0 && err.empty()) {
        ssize_t n = ::write(fd_, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            deadline = Steady::now() + kWriteTimeout;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            err = std::strerror(errno);
            break;
        }
        // Output buffer full: wait for room, for close(), for wakeWriter() or the deadline.
        auto waitMs =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
        if (waitMs <= 0) {
            err = kWriteTimedOut;
            break;
        }
        pollfd fds[3] = {{fd_, POLLOUT, 0}, {wake_, POLLIN, 0}, {writeWake_, POLLIN, 0}};
        if (::poll(fds, 3, static_cast<int>(waitMs)) < 0) {
            if (errno != EINTR) err = std::strerror(errno);
        } else if (fds[1].revents != 0) {
            err = kClosed;
        } else if (fds[2].revents != 0) {
            std::lock_guard lk(mu_);
            if (writeWakes_ != wakesAtStart) {
                err = kWriteWoken;
            } else {
                // Left over from a wake meant for an earlier write.
                uint64_t count;
                (void)!::read(writeWake_, &count, sizeof count);
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            err = std::strerror(EIO);
        }
    }
    leave();
    return err;
}

void FdStream::wakeWriter() {
    std::lock_guard lk(mu_);
    ++writeWakes_;
    uint64_t one = 1;
    (void)!::write(writeWake_, &one, sizeof one);
}

void FdStream::close() {
    std::unique_lock lk(mu_);
    if (fd_ < 0) return;
    if (!closing_) {
        closing_ = true;
        uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }
    // The descriptor is closed only once no call uses it, so its number cannot be reused under
    // a reader's feet.
    idle_.wait(lk, [&] { return users_ == 0 || fd_ < 0; });
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    idle_.notify_all();
}

bool FdStream::enter() {
    std::lock_guard lk(mu_);
    if (closing_ || fd_ < 0) return false;
    ++users_;
    return true;
}

void FdStream::leave() {
    std::lock_guard lk(mu_);
    if (--users_ == 0) idle_.notify_all();
}

}  // namespace tav::platform

/*
 * Runs a program with standard output and error joined in one pipe, and reads that pipe line by
 * line with a time limit. startChild prepares arguments and environment, forks, and hands the
 * process id and the pipe's read end to a PosixChild, which owns both from then on. Its methods
 * share, without locking, the buffer of unread text and the record of whether the child has been
 * reaped.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace tav::platform {

namespace {

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, int out) : pid_(pid), out_(out) {}
    ~PosixChild() override {
        // Once reaped, the process id may belong to another process, so it is signalled only while
        // exited_ is false. The wait after the kill keeps a zombie from remaining.
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            int st;
            while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
        }
        ::close(out_);
    }
    int pid() const override { return pid_; }

    bool readLine(std::string& line, std::chrono::milliseconds timeout) override {
        // One deadline covers the whole call, however many reads a line takes. Text without a line
        // feed stays in buf_ for the next call, and a line already buffered is returned even with
        // a zero timeout.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (auto nl = buf_.find('\n'); nl != std::string::npos) {
                line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            if (eof_) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0 && errno == EINTR) continue;
            if (rc <= 0) return false;
            char chunk[4096];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }

    bool terminate() override { return !exited_ && ::kill(pid_, SIGTERM) == 0; }

    // The pipe is not drained here: a child blocked on a full pipe can't end until readLine makes
    // room.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) override {
        // A child can be reaped only once, so later calls answer from the stored status.
        if (exited_) return status_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int st = 0;
            // Checked before the deadline, so a zero timeout still detects a child that has ended.
            pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                // Exit status 3 gives 3; an end by SIGTERM (15) gives 143.
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return status_;
            }
            if (r < 0 && errno != EINTR) return std::nullopt;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    pid_t pid_;
    int out_;
    std::string buf_;
    bool eof_ = false;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace

std::unique_ptr<ChildProcess> startChild(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const EnvChanges& env, std::string& error) {
    // Everything the child needs is built before fork: after it, only async-signal-safe calls.
    std::vector<std::string> envStore;
    // Inherited variables named in `env` are left out here, whether to be set or removed; the next
    // loop adds back those with a value.
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        const std::string name = kv.substr(0, kv.find('='));
        bool changed = false;
        for (const auto& c : env) changed = changed || c.first == name;
        if (!changed) envStore.push_back(std::move(kv));
    }
    for (const auto& c : env)
        if (c.second) envStore.push_back(c.first + "=" + *c.second);
    std::vector<char*> envp;
    // These pointers aim into the strings of envStore, which must not grow or change from here to
    // execve. The same holds for argStore below.
    for (auto& kv : envStore) envp.push_back(kv.data());
    envp.push_back(nullptr);

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copies dup2 makes
    // on 1 and 2 lack the flag and survive.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        error = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return nullptr;
    }
    if (pid == 0) {
        // A signal mask survives both fork and execve; without this reset, a SIGTERM blocked in
        // the parent would leave terminate() without effect.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent's write end is closed by now; left open, it would keep readLine from seeing the
    // end of output.
    return std::make_unique<PosixChild>(pid, out[0]);
}

}  // namespace tav::platform

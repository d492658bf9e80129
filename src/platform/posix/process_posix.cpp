#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/paths.h"

namespace tav::platform {

namespace {

// Closes every descriptor from `from` up; the started program must not inherit our sockets or
// the instance lock.
void closeFrom(int from) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, from, ~0U, 0) == 0) return;
#endif
    long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = from; fd < (max > 0 ? max : 1024); ++fd) ::close(fd);
}

}  // namespace

std::string findOnPath(const std::string& name) {
    if (name.empty()) return {};
    auto executable = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return executable(name) ? name : std::string();
    std::string path = envVar("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string cand = joinPath(dir.empty() ? "." : dir, name);
        if (executable(cand)) return cand;
        start = end + 1;
    }
    return {};
}

bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string* error) {
    auto failWith = [&](int err) {
        if (error) *error = std::strerror(err);
        return false;
    };
    std::string exe = findOnPath(program);
    if (exe.empty()) return failWith(ENOENT);

    // Everything the children need is built before fork: after it, only async-signal-safe calls.
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return failWith(errno);

    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return failWith(err);
    }
    if (child == 0) {
        // The middle process exits at once, so the program is adopted by init and never
        // becomes our zombie; setsid keeps our terminal's signals away from it.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            if (devnull != 0) ::close(devnull);
        }
        // Keep only stdio and the error pipe (moved to 3, close-on-exec).
        if (pipefd[1] != 3) {
            ::dup3(pipefd[1], 3, O_CLOEXEC);
        } else {
            ::fcntl(3, F_SETFD, FD_CLOEXEC);
        }
        closeFrom(4);
        ::execv(exe.c_str(), argv.data());
        int err = errno;
        (void)!::write(3, &err, sizeof err);
        ::_exit(127);
    }
    ::close(pipefd[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // The pipe closes without data when exec succeeded.
    int err = 0;
    ssize_t n;
    do {
        n = ::read(pipefd[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(pipefd[0]);
    if (n == static_cast<ssize_t>(sizeof err)) return failWith(err);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failWith(EAGAIN);
    return true;
}

namespace {

struct TermState {
    std::mutex mu;
    std::function<void()> onQuit;
    bool fired = false;
    int pipeRead = -1;
    int pipeWrite = -1;
};

// Never destroyed: the watcher thread may still use it while the process exits.
TermState& termState() {
    static TermState* s = new TermState;
    return *s;
}

std::atomic<int> gTermPipe{-1};

// Every signal whose default would end the program with the transmitter possibly keyed: the
// console window closed (HUP), Ctrl-C, quit from the keyboard, a service manager's stop, a user
// signal.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2};

void onSignal(int) {
    int saved = errno;
    int fd = gTermPipe.load();
    char c = 1;
    if (fd >= 0) (void)!::write(fd, &c, 1);
    errno = saved;
}

}  // namespace

void useUtf8Console() {}

void raiseDescriptorLimit() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max) return;
    rl.rlim_cur = rl.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &rl);
}

void onTerminationRequest(std::function<void()> onQuit) {
    TermState& s = termState();
    std::lock_guard lk(s.mu);
    s.onQuit = std::move(onQuit);
    if (s.pipeRead >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // The reading end blocks; the handler's end must never block.
    ::fcntl(fds[0], F_SETFL, 0);
    s.pipeRead = fds[0];
    s.pipeWrite = fds[1];
    gTermPipe = fds[1];
    // A handler (not a blocked mask plus sigwait) works whichever thread receives the signal,
    // including threads started before this call.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kQuitSignals) ::sigaction(sig, &sa, nullptr);
    // A peer gone mid-write is an error on that socket or pipe, not the program's end.
    ::signal(SIGPIPE, SIG_IGN);
    std::thread([&s] {
        char c;
        for (;;) {
            ssize_t n = ::read(s.pipeRead, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            std::function<void()> cb;
            {
                std::lock_guard lk(s.mu);
                if (s.fired) continue;
                s.fired = true;
                cb = s.onQuit;
            }
            // A second Ctrl-C or SIGTERM is the user insisting; the others stay handled, so a
            // console that sends HUP twice cannot cut the shutdown short.
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
            if (cb) cb();
        }
    }).detach();
}

}  // namespace tav::platform

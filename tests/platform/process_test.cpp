/*
 * Checks that programs are started apart from the caller, that names are looked up on PATH, and
 * that termination signals reach a callback. The started script reports through a file, which
 * waitForRecord polls until the record ends in a line feed; the signal test forks a child, signals
 * it and listens on a pipe. As one test asserts that this process has no children at all, a test
 * that forks has to collect its child.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tav::platform;
using tav::test::ScratchDir;

using tav::test::waitForRecord;
using tav::test::writeScript;

TEST(StartDetached, RunsTheProgramWithItsArgumentsAndLeavesNoChild) {
    ScratchDir d;
    std::string script = d / "prog", out = d / "out";
    // One redirect for the whole record; the line feed at its end says it is complete.
    writeScript(script, "{ printf '%s|' \"$@\"; echo \"$PPID\"; } > " + out + "\n");
    ASSERT_TRUE(startDetached(script, {"a b", "", "--app=http://127.0.0.1:1/"}));
    std::string got = waitForRecord(out);
    auto bar = got.rfind('|');
    ASSERT_NE(bar, std::string::npos) << got;
    // The empty second argument shows as two bars in a row, and the space in the first survives,
    // so no shell has split them.
    EXPECT_EQ(got.substr(0, bar + 1), "a b||--app=http://127.0.0.1:1/|");
    EXPECT_NE(std::stoi(got.substr(bar + 1)), ::getpid()) << "the program is our child";
    // Nothing of ours is left to collect.
    std::this_thread::sleep_for(100ms);
    // -1 means there is no child at all; a running one would give 0.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(StartDetached, FailuresGiveTheSystemMessage) {
    ScratchDir d;
    std::string notExec = d / "plain";
    ASSERT_TRUE(writeFileAtomic(notExec, "#!/bin/sh\n"));
    struct Case {
        std::string program;
    } const cases[] = {{d / "missing"}, {"tavrin-no-such-program"}, {notExec}, {""}};
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(startDetached(c.program, {}, &err)) << c.program;
        EXPECT_FALSE(err.empty()) << c.program;
    }
}

TEST(StartDetached, FindOnPathLooksOnlyAtExecutables) {
    ScratchDir d;
    writeScript(d / "tool", "exit 0\n");
    ASSERT_TRUE(writeFileAtomic(d / "data", "x"));
    tav::test::EnvOverride path("PATH", "/nonexistent:" + d.str());
    EXPECT_EQ(findOnPath("tool"), d / "tool");
    EXPECT_EQ(findOnPath("data"), "");
    // PATH has no system folder here, so sh is not found by name, while a name with a slash
    // bypasses the search.
    EXPECT_EQ(findOnPath("sh"), "");
    EXPECT_EQ(findOnPath("/bin/sh"), "/bin/sh");
}

TEST(TerminationRequest, FirstSignalCallsBackOnceSecondEndsTheProcess) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        onTerminationRequest([w = fds[1]] { (void)!::write(w, "q", 1); });
        for (;;) ::pause();
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(200ms);  // let the child install its handler
    ::kill(pid, SIGINT);
    char c = 0;
    auto got = std::async(std::launch::async, [&] { return ::read(fds[0], &c, 1); });
    ASSERT_EQ(got.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(got.get(), 1);
    EXPECT_EQ(c, 'q');

    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The second signal is a different one, so after the first callback SIGTERM too has to end the
    // process by its default action.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Exactly one callback: the pipe holds nothing more.
    EXPECT_EQ(::read(fds[0], &c, 1), 0);
    ::close(fds[0]);
}

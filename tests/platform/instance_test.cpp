#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance.h"
#include "platform/process.h"
#include "test_support.h"

using tav::platform::acquireInstance;
using tav::test::ScratchDir;

TEST(Instance, OneHolderPerConfigurationFolder) {
    ScratchDir a, b;
    auto first = acquireInstance(a.str());
    ASSERT_TRUE(first);
    EXPECT_FALSE(acquireInstance(a.str())) << "second lock in the same folder";
    EXPECT_TRUE(acquireInstance(b.str())) << "another folder is another configuration";

    // Another process is refused too.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(acquireInstance(a.str()) ? 1 : 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child got the lock";

    first->release();
    auto again = acquireInstance(a.str());
    EXPECT_TRUE(again) << "released lock can be taken again";
    first.reset();  // releasing twice is harmless and must not free the new holder's lock
    EXPECT_FALSE(acquireInstance(a.str()));
}

TEST(Instance, ProgramsWeStartDoNotInheritTheLock) {
    ScratchDir a;
    auto lock = acquireInstance(a.str());
    ASSERT_TRUE(lock);
    // Outlives this test: were the descriptor inherited, the folder would stay locked.
    ASSERT_TRUE(tav::platform::startDetached("sleep", {"3"}));
    lock->release();
    EXPECT_TRUE(acquireInstance(a.str()));
}

TEST(Instance, UnusableFolderRunsAsIfAlone) {
    // The Windows rule: a lock that cannot even be created says nothing about another copy.
    EXPECT_TRUE(acquireInstance("/dev/null/Tavrin710"));
}

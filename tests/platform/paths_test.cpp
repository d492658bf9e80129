#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/paths.h"
#include "test_support.h"

namespace fs = std::filesystem;
using tav::test::EnvOverride;
using tav::test::ScratchDir;
using namespace tav::platform;

TEST(Paths, ConfigDirFollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> appdata, xdg, home;
        std::string want;
    };
    const Case cases[] = {
        {"/w/AppData", "/x", "/h", "/w/AppData/Tavrin710"},
        {"", "/x/cfg", "/h", "/x/cfg/Tavrin710"},
        {std::nullopt, "/x/cfg/", "/h", "/x/cfg/Tavrin710"},
        {std::nullopt, std::nullopt, "/home/op", "/home/op/.config/Tavrin710"},
        {std::nullopt, "", "/home/op", "/home/op/.config/Tavrin710"},
        {std::nullopt, std::nullopt, std::nullopt, "Tavrin710"},
    };
    for (const auto& c : cases) {
        EnvOverride a("APPDATA", c.appdata), x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(configDir(), c.want);
    }
}

TEST(Paths, ExePathNamesThisTestProgram) {
    std::string p = exePath();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(fs::equivalent(p, "/proc/self/exe"));
    EXPECT_EQ(fs::path(p).parent_path().string(), exeDir());
}

TEST(Paths, MakeDirsCreatesParentsAndAcceptsExisting) {
    ScratchDir d;
    std::string deep = d / "a/b/c";
    EXPECT_TRUE(makeDirs(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(makeDirs(deep));
    ASSERT_TRUE(writeFileAtomic(d / "file", "x"));
    EXPECT_FALSE(makeDirs(d / "file"));
}

TEST(Paths, WriteFileAtomicReplacesWholeFilesAndLeavesNoTemporaries) {
    ScratchDir d;
    std::string path = d / "config.json";
    std::string out;
    EXPECT_FALSE(readFile(path, out));
    const std::string contents[] = {std::string(100000, 'L'), "{}", "", "short\n"};
    for (const auto& c : contents) {
        ASSERT_TRUE(writeFileAtomic(path, c));
        ASSERT_TRUE(readFile(path, out));
        EXPECT_EQ(out, c);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.str()), fs::directory_iterator()), 1);
    EXPECT_FALSE(writeFileAtomic(d / "missing/config.json", "x"));
}

TEST(Paths, WriteFileAtomicSurvivesKillAtAnyMoment) {
    ScratchDir d;
    std::string path = d / "config.json";
    const std::string a(300000, 'a'), b(200000, 'b');
    ASSERT_TRUE(writeFileAtomic(path, a));
    for (int round = 0; round < 20; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) writeFileAtomic(path, i % 2 ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::string out;
        ASSERT_TRUE(readFile(path, out));
        EXPECT_TRUE(out == a || out == b) << "round " << round << ": " << out.size() << " bytes";
    }
}

TEST(Paths, AppendFileCreatesThenAppends) {
    ScratchDir d;
    std::string path = d / "710 Tavrin2.log";
    EXPECT_TRUE(appendFile(path, "one\n"));
    EXPECT_TRUE(appendFile(path, "two\n"));
    std::string out;
    ASSERT_TRUE(readFile(path, out));
    EXPECT_EQ(out, "one\ntwo\n");
}

TEST(Paths, FileOperationsForTheUpdateSwap) {
    ScratchDir d;
    std::string prog = d / "tavrin710", fresh = d / "tavrin710.new", old = d / "tavrin710.old";
    EXPECT_EQ(fileSize(fresh), -1);
    ASSERT_TRUE(writeFileAtomic(fresh, "12345"));
    EXPECT_EQ(fileSize(fresh), 5);
    EXPECT_TRUE(fileIsPrivate(fresh));
    ::chmod(fresh.c_str(), 0666);
    EXPECT_FALSE(fileIsPrivate(fresh));
    ::chmod(fresh.c_str(), 0640);
    EXPECT_TRUE(makeExecutable(fresh));
    struct stat st {};
    ::stat(fresh.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    std::string err;
    EXPECT_FALSE(renameFile(prog, old, err));
    EXPECT_FALSE(err.empty());
    ASSERT_TRUE(renameFile(fresh, prog, err)) << err;
    EXPECT_EQ(fileSize(prog), 5);
    EXPECT_TRUE(removeFile(prog));
    EXPECT_FALSE(removeFile(prog));
}

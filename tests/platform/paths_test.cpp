/*
 * Checks the platform layer's path, directory and file helpers against the real file system and
 * environment. Tests that write files do so inside a ScratchDir, whose destructor removes the
 * tree, and the environment is changed through EnvOverride, which puts it back. writeFileAtomic is
 * tested in its own right and also makes the plain files other tests need, so a break there fails
 * many tests at once. Rows that need a file owned by another user are added just when the
 * effective uid is 0, since an ordinary user may not give files away.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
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
    // APPDATA wins over XDG_CONFIG_HOME, which wins over HOME with .config added; with none of
    // them the result is the bare folder name, relative to the working directory. An empty value
    // counts as unset: row two passes over the empty APPDATA and takes /x/cfg, row five falls
    // through to /home/op.
    const Case cases[] = {
        {"/w/AppData", "/x", "/h", "/w/AppData/Tavrin710"},
        {"", "/x/cfg", "/h", "/x/cfg/Tavrin710"},
        {std::nullopt, "/x/cfg/", "/h", "/x/cfg/Tavrin710"},
        {std::nullopt, std::nullopt, "/home/op", "/home/op/.config/Tavrin710"},
        {std::nullopt, "", "/home/op", "/home/op/.config/Tavrin710"},
        {std::nullopt, std::nullopt, std::nullopt, "Tavrin710"},
    };
    for (const auto& c : cases) {
        // All three are overridden in each round, so the developer's own settings cannot leak into
        // a row, and they go back when the round ends.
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
    // Long content comes first so that a shorter one written over it would show a leftover tail:
    // 100000 bytes, then 2, then none. out is reused as well, so readFile has to replace what it
    // held.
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
    // Different letters and lengths let the test tell a whole file from a mixed or cut one; a
    // partial write of either matches neither.
    const std::string a(300000, 'a'), b(200000, 'b');
    ASSERT_TRUE(writeFileAtomic(path, a));
    for (int round = 0; round < 20; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child writes b, a, b and so on until it is killed; it must not leave this loop,
            // or it would run the rest of the test program as a second copy.
            for (int i = 0;; ++i) writeFileAtomic(path, i % 2 ? a : b);
        }
        // The wait grows from 5 ms in round 0 to 62 ms in round 19, so the kills land at different
        // points of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::string out;
        ASSERT_TRUE(readFile(path, out));
        EXPECT_TRUE(out == a || out == b) << "round " << round << ": " << out.size() << " bytes";
    }
    // Whatever temporaries the kills left, the clean-up at start recognises them all.
    removeInterruptedWrites(path);
    EXPECT_EQ(std::distance(fs::directory_iterator(d.str()), fs::directory_iterator()), 1);
}

TEST(Paths, RemoveInterruptedWritesTakesOnlyOurOwnTemporaries) {
    ScratchDir d, elsewhere;
    const std::string path = d / "config.json";
    ASSERT_TRUE(writeFileAtomic(path, "{}"));
    const std::string target = elsewhere / "precious";
    ASSERT_TRUE(writeFileAtomic(target, "keep"));
    struct Entry {
        const char* name;
        enum { File, Link, Folder, Foreign } kind;
        bool removed;
    };
    // To be removed, an entry has to be named dot, target name, dot and six letters or digits, and
    // be a regular file of our own. The rows marked false break parts of that rule.
    std::vector<Entry> entries = {
        {".config.json.Ab12Cd", Entry::File, true},
        {".config.json.zzzzzz", Entry::File, true},
        {".config.json.Qq9Xy0", Entry::Link, false},  // the link stays, and what it names
        {".config.json.dir123", Entry::Folder, false},
        {".config.json.Ab12C", Entry::File, false},    // five characters
        {".config.json.Ab12Cd7", Entry::File, false},  // seven
        {".config.json.ab-12c", Entry::File, false},   // not a letter or digit
        {"config.json.Ab12Cd", Entry::File, false},
        {".config.jsonXAb12Cd", Entry::File, false},
        {".other.json.Ab12Cd", Entry::File, false},
        {"notes.txt", Entry::File, false},
    };
    // Only the administrator can give a file away to test the owner rule.
    if (::geteuid() == 0) entries.push_back({".config.json.Other1", Entry::Foreign, false});
    for (const auto& e : entries) {
        const std::string p = d / e.name;
        switch (e.kind) {
            case Entry::File:
                ASSERT_TRUE(writeFileAtomic(p, "x"));
                break;
            case Entry::Link:
                fs::create_symlink(target, p);
                break;
            case Entry::Folder:
                fs::create_directory(p);
                break;
            case Entry::Foreign:
                ASSERT_TRUE(writeFileAtomic(p, "x"));
                ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                break;
        }
    }
    int expected = 0;
    for (const auto& e : entries) expected += e.removed;
    EXPECT_EQ(removeInterruptedWrites(path), expected);
    for (const auto& e : entries)
        EXPECT_EQ(fs::exists(fs::symlink_status(d / e.name)), !e.removed) << e.name;
    std::string out;
    EXPECT_TRUE(readFile(path, out));
    EXPECT_EQ(out, "{}");
    EXPECT_TRUE(readFile(target, out));
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(removeInterruptedWrites(d / "missing/config.json"), 0);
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

// The update check looks at the file as named: a link, even to one of our own files, could
// have been planted by someone else.
TEST(Paths, FileIsPrivateJudgesTheNameItselfNotWhatItLinksTo) {
    ScratchDir d;
    const std::string own = d / "own";
    ASSERT_TRUE(writeFileAtomic(own, "x"));
    ASSERT_EQ(::chmod(own.c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool privateFile;
    };
    // Gives back a maker for a plain file with the wanted mode. mode is captured by value because
    // the parameter is gone by the time the maker runs. A failed ASSERT inside it leaves the
    // lambda, not the test.
    const auto file = [](mode_t mode) {
        return [mode](const std::string& p) {
            ASSERT_TRUE(writeFileAtomic(p, "x"));
            ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        };
    };
    std::vector<Case> cases = {
        {"plain-0644", file(0644), true},
        {"plain-0600", file(0600), true},
        {"group-writable", file(0664), false},
        {"others-writable", file(0646), false},
        {"link-to-own", [&](const std::string& p) { fs::create_symlink(own, p); }, false},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, false},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"missing", [](const std::string&) {}, false},
    };
    if (::geteuid() == 0)
        cases.push_back({"foreign",
                         [&](const std::string& p) {
                             // Same content and mode as plain-0644, so the owner is the one
                             // difference that can turn the answer.
                             file(0644)(p);
                             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                         },
                         false});
    for (const auto& c : cases) {
        const std::string p = d / c.name;
        c.make(p);
        EXPECT_EQ(fileIsPrivate(p), c.privateFile) << c.name;
    }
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
    // makeExecutable adds execute where read is allowed: 0640 becomes 0750, and others, who had
    // nothing, still have nothing.
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    std::string err;
    EXPECT_FALSE(renameFile(prog, old, err));
    EXPECT_FALSE(err.empty());
    ASSERT_TRUE(renameFile(fresh, prog, err)) << err;
    EXPECT_EQ(fileSize(prog), 5);
    EXPECT_TRUE(removeFile(prog));
    EXPECT_FALSE(removeFile(prog));
}

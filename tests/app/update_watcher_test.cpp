// The update watcher's file work in-process, with short waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/update_watcher.h"
#include "app_fixture.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks where the new and the old program file are expected, given the path of the running one.
TEST(UpdateFiles, NamesBesideTheProgram) {
    struct Row {
        const char* exe;
        bool withExtension;
        const char *fresh, *old, *name;
    };
    // With an extension, the suffix goes before it: "Tavrin710.exe" gives "Tavrin710.new.exe". The
    // dot in the folder "v1.2" must not be taken for one. Without the flag, the suffix goes at the
    // very end, so "tavrin-2.2" gives "tavrin-2.2.new".
    const Row rows[] = {
        {"C:\\Radio\\Tavrin710.exe", true, "C:\\Radio\\Tavrin710.new.exe",
         "C:\\Radio\\Tavrin710.old.exe", "Tavrin710.new.exe"},
        {"C:\\v1.2\\Tavrin710", true, "C:\\v1.2\\Tavrin710.new", "C:\\v1.2\\Tavrin710.old",
         "Tavrin710.new"},
        {"/opt/tav/tavrin710", false, "/opt/tav/tavrin710.new", "/opt/tav/tavrin710.old",
         "tavrin710.new"},
        {"/opt/tav-2.2/tavrin-2.2", false, "/opt/tav-2.2/tavrin-2.2.new",
         "/opt/tav-2.2/tavrin-2.2.old", "tavrin-2.2.new"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.exe);
        const UpdateFiles f = updateFiles(r.exe, r.withExtension);
        EXPECT_EQ(f.self, r.exe);
        EXPECT_EQ(f.fresh, r.fresh);
        EXPECT_EQ(f.old, r.old);
        EXPECT_EQ(f.freshName, r.name);
    }
}

// Gives each test a folder with a made-up program path, and hooks that only append to events_.
// Nothing is really started or ended, so a test can compare the order of the calls.
class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDir("upd");
        files_ = updateFiles((dir_ / "prog").string(), false);
        hooks_.log = [this](const std::string& l) { record("log: " + l); };
        hooks_.notice = [this](const std::string& l) { record("notice: " + l); };
        hooks_.beforeStart = [this] { record("beforeStart"); };
        hooks_.exit = [this] { record("exit"); };
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void record(const std::string& e) {
        std::lock_guard lk(mu_);
        events_.push_back(e);
    }
    // Returns a copy taken under the lock, so a test can poll while the hooks are still recording.
    std::vector<std::string> seen() {
        std::lock_guard lk(mu_);
        return events_;
    }
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::trunc) << text;
        // Leaves out the execute permission on purpose: the swap test can then tell that the
        // watcher added it.
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
    }

    fs::path dir_;
    UpdateFiles files_;
    UpdateHooks hooks_;
    const UpdateTiming fast_{50ms, 100ms};
    std::mutex mu_;
    std::vector<std::string> events_;
};

TEST_F(Watcher, SwapsPreparesThenEnds) {
    write(files_.self, "#!/bin/sh\nexit 0\n# old\n");
    write(files_.fresh, "#!/bin/sh\nexit 0\n# new version\n");
    {
        UpdateWatcher w(files_, hooks_, fast_);
        w.start();
        // Polls for at most 200 times 20 ms, about 4 s, and stops as soon as three events are in.
        // The watcher is destroyed at the end of the block, before the files are examined.
        for (int i = 0; i < 200 && seen().size() < 3; ++i) std::this_thread::sleep_for(20ms);
    }
    const std::vector<std::string> want = {"log: Mise à jour détectée : installation de prog.new",
                                           "beforeStart", "exit"};
    // The whole list is compared, so a notice, a repeated event or another order fails too.
    EXPECT_EQ(seen(), want);
    EXPECT_EQ(readText(files_.self), "#!/bin/sh\nexit 0\n# new version\n");
    EXPECT_EQ(readText(files_.old), "#!/bin/sh\nexit 0\n# old\n");
    EXPECT_FALSE(fs::exists(files_.fresh));
    EXPECT_NE(fs::status(files_.self).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(Watcher, ProgramThatCannotBeMovedKeepsRunningAndRetries) {
    write(files_.fresh, "new");  // no program file to move aside
    {
        UpdateWatcher w(files_, hooks_, fast_);
        w.start();
        // Long enough at the fast_ pace for more than one attempt.
        std::this_thread::sleep_for(1s);
    }
    const auto got = seen();
    const auto moved = std::count_if(got.begin(), got.end(), [](const std::string& e) {
        // Only the start of the line is compared, because the text in the parentheses gives the
        // reason and can differ between systems.
        return e.rfind("log: Mise à jour : impossible de déplacer l'ancienne version (", 0) == 0;
    });
    EXPECT_GE(moved, 2);
    EXPECT_EQ(std::count(got.begin(), got.end(), "beforeStart"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "exit"), 0);
    // The new file must stay in place after a failed move, or there would be nothing left to retry
    // with.
    EXPECT_EQ(readText(files_.fresh), "new");
}

}  // namespace
}  // namespace tav::test

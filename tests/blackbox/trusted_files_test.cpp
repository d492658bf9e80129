// Nothing the program loads or runs may come from a place that another local user can write:
// the bridge library, the browser's profile, the update file.
#include "blackbox.h"

#include <fstream>
#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using fs::perms;

constexpr perms kPrivateDir = perms::owner_all;
constexpr perms kOpenDir = perms::all;  // anyone may write, no sticky bit
constexpr perms kLib = perms::owner_all | perms::group_read | perms::group_exec |
                       perms::others_read | perms::others_exec;
constexpr const char* kNobody = "65534";

// Gives `p` to another user; only the administrator can, so false elsewhere.
bool giveAway(const fs::path& p) {
    return runTool("/usr/bin/chown", {kNobody, p.string()}).has_value();
}

std::string ownerOf(const fs::path& p) {
    return runTool("/usr/bin/stat", {"-c", "%u", p.string()}).value_or("?");
}

class TrustedFiles : public BlackBox {
protected:
    fs::path mark() const { return home_ / "loaded.mark"; }

    // With a radio the scope reads the bridge, which makes it look for the bridge library;
    // true when the planted library ran.
    bool plantedLibraryRuns(Json cfg, const std::string& exe = TAV_PROGRAM) {
        fs::remove(mark());
        TestRadio r;
        EXPECT_TRUE(r.ok());
        cfg.update(radioConfig(r));
        writeConfig(cfg);
        auto prog = start({{"TAV_PLANTED_MARK", mark().string()}}, exe);
        if (!prog) return false;
        auto p = page();
        // Logged before the page came, the line is among the "hello"'s earlier lines.
        const auto started = [](const std::string& l) {
            return l.find("lecture FT4222 démarrée") != std::string::npos;
        };
        EXPECT_TRUE(p->waitFor(
            [&](const Json& m) {
                const std::string t = m.value("t", "");
                if (t == "log") return started(m.value("l", ""));
                if (t != "hello" || !m.contains("logs")) return false;
                for (const auto& l : m["logs"])
                    if (l.is_string() && started(l.get<std::string>())) return true;
                return false;
            },
            10s));
        return eventually([&] { return fs::exists(mark()); }, 3s);
    }
};

// The library named in the configuration, in each kind of place.
TEST_F(TrustedFiles, BridgeLibraryIsLoadedOnlyFromPlacesNoOtherUserCanWrite) {
    struct Case {
        const char* name;
        perms dirMode, libMode;
        bool dirAway, libAway;  // owned by another user
        bool loads;
    };
    const Case cases[] = {
        {"own private folder", kPrivateDir, kLib, false, false, true},
        {"file anyone may write", kPrivateDir, perms::all, false, false, false},
        {"folder anyone may write", kOpenDir, kLib, false, false, false},
        {"file of another user", kPrivateDir | perms::others_exec, kLib, false, true, false},
        {"folder of another user", kLib, kLib, true, false, false},
    };
    const bool admin = runTool("/usr/bin/id", {"-u"}) == std::optional<std::string>("0");
    for (const auto& c : cases) {
        if ((c.dirAway || c.libAway) && !admin) continue;  // needs the administrator
        SCOPED_TRACE(c.name);
        const fs::path dir = home_ / strf("lib-%d", static_cast<int>(&c - cases));
        fs::create_directories(dir);
        const fs::path lib = dir / "libplanted.so";
        fs::copy_file(TAV_PLANTED_LIB, lib);
        fs::permissions(lib, c.libMode);
        fs::permissions(dir, c.dirMode);
        if (c.libAway) {
            ASSERT_TRUE(giveAway(lib));
        }
        if (c.dirAway) {
            ASSERT_TRUE(giveAway(dir));
        }
        EXPECT_EQ(plantedLibraryRuns({{"ft4222Lib", lib.string()}}), c.loads);
    }
}

// The library looked for beside the program.
TEST_F(TrustedFiles, BridgeLibraryBesideTheProgramCountsOnlyInAFolderOfItsOwn) {
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "folder anyone may write" : "own folder");
        const fs::path bin = home_ / (open ? "open-bin" : "bin");
        fs::create_directories(bin);
        fs::copy_file(TAV_PROGRAM, bin / "tavrin710");
        fs::permissions(bin / "tavrin710", kLib);
        fs::copy_file(TAV_PLANTED_LIB, bin / "libft4222.so");
        fs::permissions(bin / "libft4222.so", kLib);
        fs::permissions(bin, open ? kOpenDir : kLib);
        EXPECT_EQ(plantedLibraryRuns(Json::object(), (bin / "tavrin710").string()), !open);
    }
}

// The browser's profile folder under a temporary folder that someone else got to first.
TEST_F(TrustedFiles, BrowserProfileIsNeverAFolderAnotherUserPrepared) {
    const fs::path bin = home_ / "fakebin", tmp = home_ / "tmp", args = home_ / "browser.args";
    fs::create_directories(bin);
    {
        std::ofstream(bin / "chromium")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$TAV_ARGS_FILE\"\n";
    }
    fs::permissions(bin / "chromium", kLib);
    const char* path = std::getenv("PATH");
    const platform::EnvChanges env = {
        {"BROWSER", std::nullopt},
        {"XDG_RUNTIME_DIR", std::nullopt},
        {"TMPDIR", tmp.string()},
        {"PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin")},
        {"TAV_ARGS_FILE", args.string()}};
    const std::string me = ownerOf(home_);

    struct Case {
        const char* name;
        const char* prepared;  // under TMPDIR; null: nothing there
        perms mode;
        bool away;
    };
    const Case cases[] = {
        {"nothing prepared", nullptr, kLib, false},
        {"app folder anyone may write", "Tavrin710", kOpenDir, false},
        {"profile anyone may write", "Tavrin710/browser", kOpenDir, false},
        {"app folder of another user", "Tavrin710", kLib, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tmp);
        fs::remove(args);
        fs::create_directories(tmp);
        fs::permissions(tmp, kLib);
        if (c.prepared) {
            fs::create_directories(tmp / c.prepared);
            fs::permissions(tmp / c.prepared, c.mode);
            if (c.away && !giveAway(tmp / c.prepared)) continue;  // needs the administrator
        }
        writeConfig({});
        auto prog = start(env);
        ASSERT_TRUE(prog);
        ASSERT_TRUE(eventually([&] { return fs::exists(args) && fs::file_size(args) > 0; }, 10s));
        std::string profile;
        std::ifstream in(args);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("--user-data-dir=", 0) == 0) profile = line.substr(16);
        // Without a profile of its own the browser uses the user's; with one, every folder from
        // it up to the temporary folder is ours and closed to others.
        if (profile.empty()) continue;
        fs::path p = fs::weakly_canonical(profile);
        ASSERT_TRUE(fs::is_directory(p)) << p;
        for (; p != tmp && p != p.parent_path(); p = p.parent_path()) {
            if (p == home_) break;
            SCOPED_TRACE(p.string());
            EXPECT_EQ(ownerOf(p), me);
            EXPECT_EQ(fs::status(p).permissions() & (perms::group_write | perms::others_write),
                      perms::none);
        }
    }
}

// A new version left beside the program by another user is not installed.
TEST_F(TrustedFiles, UpdateFileOfAnotherUserIsLeftAlone) {
    const fs::path bin = home_ / "bin", self = bin / "tavrin710", fresh = bin / "tavrin710.new";
    fs::create_directories(bin);
    fs::copy_file(TAV_PROGRAM, self);
    fs::permissions(self, kLib);
    const auto size = fs::file_size(self);
    fs::copy_file(TAV_PROGRAM, fresh);
    std::ofstream(fresh, std::ios::app) << "foreign";
    fs::permissions(fresh, kLib);
    if (!giveAway(fresh)) GTEST_SKIP() << "giving a file to another user needs the administrator";
    writeConfig({});
    auto prog = start({}, self.string());
    ASSERT_TRUE(prog);
    std::this_thread::sleep_for(10s);  // two looks of the watcher and its settling wait
    EXPECT_FALSE(gone(prog->process(), 0ms));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(self), size);
    EXPECT_FALSE(fs::exists(bin / "tavrin710.old"));
}

}  // namespace
}  // namespace tav::test

// The window opener, with stand-in browsers on a private PATH that record what they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/browser.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace tav::platform;
using tav::test::EnvOverride;
using tav::test::ScratchDir;
using tav::test::slurp;
using tav::test::waitForRecord;
using tav::test::writeScript;

namespace {

const std::string kUrl = "http://127.0.0.1:40123/";

struct Bench {
    ScratchDir bin, runtime;
    // Each stand-in writes its own name and arguments, one per line, to <name>.args.
    void fake(const std::string& name) {
        std::string out = runtime / (name + ".args");
        writeScript(bin / name, "PATH=/usr/bin:/bin\n{ echo " + name +
                                    "; printf '%s\\n' \"$@\"; echo done; } > " + out +
                                    ".tmp && mv " + out + ".tmp " + out + "\n");
    }
    std::string args(const std::string& name, std::chrono::milliseconds limit = 5000ms) {
        return waitForRecord(runtime / (name + ".args"), limit);
    }
};

// Returns the log lines in the order they were reported; the result itself comes back through
// `res`.
std::vector<std::string> run(const std::string& url, WindowResult& res) {
    std::vector<std::string> lines;
    res = openWindow(url, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

}  // namespace

TEST(OpenWindow, BrowserNoneOpensNothing) {
    Bench b;
    b.fake("chromium");
    b.fake("xdg-open");
    EnvOverride path("PATH", b.bin.str()), browser("BROWSER", "none");
    WindowResult res;
    auto lines = run(kUrl, res);
    EXPECT_EQ(res.way, WindowWay::Disabled);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(slurp(b.runtime / "chromium.args"), "");
    EXPECT_EQ(slurp(b.runtime / "xdg-open.args"), "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à " + kUrl);
}

TEST(OpenWindow, BrowserVariableCommandsGetTheAddress) {
    struct Case {
        const char* what;
        std::string browser;  // "@" stands for the stand-ins' folder
        std::string wantArgs;
    };
    // Without %s the address is added as the last argument; with it, the address takes that place
    // and --x still follows. A colon separates alternatives, and a missing first one leads to the
    // next.
    const Case cases[] = {
        {"bare command", "mybrowser", "mybrowser\n" + kUrl + "\ndone\n"},
        {"placeholder with words", "mybrowser --new-window %s --x",
         "mybrowser\n--new-window\n" + kUrl + "\n--x\ndone\n"},
        {"first of a list missing", "/nonexistent/browser:@/mybrowser",
         "mybrowser\n" + kUrl + "\ndone\n"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.fake("mybrowser");
        b.fake("chromium");
        std::string spec = c.browser;
        // Each row has a new bench, so the folder is known only here:
        // "/nonexistent/browser:@/mybrowser" gets the real path of `bin` in place of the "@".
        if (auto at = spec.find('@'); at != std::string::npos) spec.replace(at, 1, b.bin.str());
        EnvOverride path("PATH", b.bin.str()), browser("BROWSER", spec);
        WindowResult res;
        auto lines = run(kUrl, res);
        EXPECT_EQ(res.way, WindowWay::UserCommand) << c.what;
        EXPECT_EQ(b.args("mybrowser"), c.wantArgs) << c.what;
        EXPECT_EQ(slurp(b.runtime / "chromium.args"), "") << c.what;
        ASSERT_GE(lines.size(), 2u) << c.what;
        // The program is reported by file name alone, even in the row that gives its full path.
        EXPECT_EQ(lines[lines.size() - 1], "fenêtre : lancée via mybrowser") << c.what;
    }
}

// With both app browsers present Chrome is taken, and neither Edge nor the default handler is
// started as well.
TEST(OpenWindow, AppWindowWithProfileUnderTheTemporaryFolder) {
    Bench b;
    b.fake("google-chrome");
    b.fake("microsoft-edge");
    b.fake("xdg-open");
    EnvOverride path("PATH", b.bin.str()), browser("BROWSER", std::nullopt),
        runtime("XDG_RUNTIME_DIR", b.runtime.str());
    WindowResult res;
    auto lines = run(kUrl, res);
    std::string profile = b.runtime / "Tavrin710/browser";
    EXPECT_EQ(res.way, WindowWay::AppWindow);
    EXPECT_EQ(res.program, b.bin / "google-chrome");
    // A profile folder of its own makes Chrome start a separate instance instead of handing the
    // address to one already running.
    EXPECT_EQ(b.args("google-chrome"), "google-chrome\n--app=" + kUrl + "\n--user-data-dir=" +
                                           profile + "\n--window-size=1280,800\ndone\n");
    EXPECT_TRUE(std::filesystem::is_directory(profile));
    EXPECT_EQ(slurp(b.runtime / "microsoft-edge.args"), "");
    EXPECT_EQ(slurp(b.runtime / "xdg-open.args"), "");
    const std::vector<std::string> want = {
        "fenêtre : essai " + (b.bin / "google-chrome"),
        "fenêtre : lancée via google-chrome",
    };
    EXPECT_EQ(lines, want);
}

// Each block takes away one more choice: first there is only xdg-open, then the PATH folder is
// empty. An empty BROWSER does not count as a command.
TEST(OpenWindow, DefaultHandlerWhenNoAppBrowserThenTheAddressToOpenByHand) {
    {
        Bench b;
        b.fake("xdg-open");
        EnvOverride path("PATH", b.bin.str()), browser("BROWSER", ""),
            runtime("XDG_RUNTIME_DIR", b.runtime.str());
        WindowResult res;
        auto lines = run(kUrl, res);
        EXPECT_EQ(res.way, WindowWay::Default);
        EXPECT_EQ(b.args("xdg-open"), "xdg-open\n" + kUrl + "\ndone\n");
        const std::vector<std::string> want = {
            "fenêtre : Edge/Chrome introuvable aux emplacements connus — navigateur par défaut",
            "fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à " + kUrl,
        };
        EXPECT_EQ(lines, want);
    }
    {
        Bench b;
        EnvOverride path("PATH", b.bin.str()), browser("BROWSER", std::nullopt),
            runtime("XDG_RUNTIME_DIR", b.runtime.str());
        WindowResult res;
        auto lines = run(kUrl, res);
        EXPECT_EQ(res.way, WindowWay::Failed);
        ASSERT_EQ(lines.size(), 3u);
        // rfind from position 0 works as a prefix test; the system's own error text follows and is
        // not fixed here.
        EXPECT_EQ(lines[1].rfind("fenêtre : 'start' a échoué : ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], "fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à " + kUrl);
    }
}

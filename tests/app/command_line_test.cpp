// The built program's command line: what each argument list prints, where, and its exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app_fixture.h"

namespace tav {
namespace {

using test::freshDir;
using test::readText;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the program with `args` on a configuration folder of its own, without a window.
// `timeout` ends it should an option start the program instead of answering.
Outcome run(const std::filesystem::path& xdg, const std::string& args) {
    std::filesystem::create_directories(xdg);
    const auto out = xdg / "out.txt", err = xdg / "err.txt";
    const std::string cmd = "env -u APPDATA XDG_CONFIG_HOME='" + xdg.string() +
                            "' BROWSER=none timeout 10 '" TAV_PROGRAM "' " + args + " >'" +
                            out.string() + "' 2>'" + err.string() + "'";
    const int st = std::system(cmd.c_str());
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, readText(out), readText(err)};
}

struct Case {
    std::string args;
    int status;
    std::string stdoutHas;  // empty: nothing on standard output
    std::string stderrHas;  // empty: nothing on standard error; else its start
    bool wholeStdout = false;
};

const std::string kVersionLine = "710 Tavrin2 " TAV_PROJECT_VERSION "\n";

const std::vector<Case> kCases = {
    {"--version", 0, kVersionLine, "", true},
    {"--help", 0, "Usage: tavrin710", ""},
    {"-h", 0, "Usage: tavrin710", ""},
    {"--version --help", 0, "Usage: tavrin710", ""},
    {"--frobnicate", 2, "", "tavrin710: unknown option '--frobnicate'\nUsage: tavrin710"},
    {"--help --frobnicate", 2, "", "tavrin710: unknown option '--frobnicate'\n"},
    {"--version=3", 2, "", "tavrin710: unknown option '--version=3'\n"},
    {"-", 2, "", "tavrin710: unexpected argument '-'\n"},
    {"COM5", 2, "", "tavrin710: unexpected argument 'COM5'\nUsage: tavrin710"},
};

TEST(CommandLine, EachArgumentListAnswersAndEndsWithoutStarting) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args);
        const auto xdg = freshDir("cli");
        const Outcome o = run(xdg, c.args);
        EXPECT_EQ(o.status, c.status);
        if (c.stdoutHas.empty() || c.wholeStdout)
            EXPECT_EQ(o.out, c.stdoutHas);
        else
            EXPECT_NE(o.out.find(c.stdoutHas), std::string::npos) << o.out;
        if (c.stderrHas.empty())
            EXPECT_EQ(o.err, "");
        else
            EXPECT_EQ(o.err.rfind(c.stderrHas, 0), 0u) << o.err;  // the error line comes first
        // Answering never starts the program: no configuration folder, no log line.
        EXPECT_FALSE(std::filesystem::exists(xdg / "Tavrin710"));
        EXPECT_EQ((o.out + o.err).find("démarrage"), std::string::npos);
        std::filesystem::remove_all(xdg);
    }
}

// The help names what a user needs to find things: this run's own configuration folder, the
// served address, every variable the program reads and the station programs' servers.
TEST(CommandLine, HelpNamesTheFolderTheAddressAndTheEnvironment) {
    const auto xdg = freshDir("cli");
    const std::string help = run(xdg, "--help").out;
    for (const std::string& want :
         {(xdg / "Tavrin710").string() + "\n", std::string("config.json"),
          std::string("http://127.0.0.1:PORT/"), std::string("--version"), std::string("BROWSER"),
          std::string("APPDATA"), std::string("XDG_CONFIG_HOME"),
          std::string("%APPDATA%\\Tavrin710"), std::string("~/.config/Tavrin710"),
          std::string("rigctlPort"), std::string("flrigPort"), std::string("vcatOn")})
        EXPECT_NE(help.find(want), std::string::npos) << want << " not in:\n" << help;
    std::filesystem::remove_all(xdg);
}

}  // namespace
}  // namespace tav

/*
 * Turns the arguments into one action, then prints the answer to it and gives the exit status.
 * Parsing has no side effects: it returns a record that answerCommandLine acts on later, with the
 * configuration folder passed in only for the help text. Answers that were asked for go to stdout,
 * while a usage error goes to stderr with the help after it.
 */
#include "app/command_line.h"

#include <cstdio>

#include "app/version.h"

namespace tav {

// The first unknown argument ends the parse and discards what came before it: "--help foo" is a
// usage error, not a help request. Between the two known options order does not matter: "--version
// --help" and "--help --version" both give Help. An empty list leaves the default, Run.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine cli;
    for (const auto& a : args) {
        if (a == "-h" || a == "--help") {
            cli.action = CliAction::Help;
        } else if (a == "--version") {
            // --help beside it wins, as it says more.
            if (cli.action == CliAction::Run) cli.action = CliAction::Version;
        } else {
            // A lone "-" or an empty string counts as an argument, not an option: "-x" gives
            // "unknown option '-x'", "-" gives "unexpected argument '-'".
            const bool option = a.size() > 1 && a[0] == '-';
            return {CliAction::UsageError,
                    (option ? "unknown option '" : "unexpected argument '") + a + "'"};
        }
    }
    return cli;
}

std::string versionText() {
    return std::string("710 Tavrin2 ") + kVersion + "\n";
}

// The port numbers are written out in the text, so they must be changed along with
// kDefaultRigctlPort and kDefaultFlrigPort in config.h.
std::string helpText(const std::string& configDir) {
    return "Usage: tavrin710 [--help | --version]\n"
           "\n"
           "710 Tavrin2 " +
           std::string(kVersion) +
           " runs a Yaesu FT-710 transceiver: it talks CAT to the radio over its USB\n"
           "serial port, streams the radio's spectrum scope through an FT4222 USB bridge, and\n"
           "serves a control page that it opens in a browser window. Station programs share\n"
           "the radio through its rigctl server (Hamlib's NET rigctl, TCP 127.0.0.1:4532,\n"
           "\"rigctlPort\" in config.json), its flrig server (XML-RPC, 127.0.0.1:12345,\n"
           "\"flrigOn\" and \"flrigPort\", off until turned on) and, where the system has\n"
           "pseudo-terminals, a virtual CAT port (\"vcatOn\" and \"vcatPort\", off until turned\n"
           "on); each can be set in the page's settings.\n"
           "\n"
           "Without options the program starts and prints its log on the console. Ctrl-C ends\n"
           "it cleanly; it also ends by itself about 3 s after its last page has closed,\n"
           "unless a station program is still connected to one of these.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "  --version      print the version and exit\n"
           "\n"
           "Page address:\n"
           "  http://127.0.0.1:PORT/?k=KEY, printed on the console. The system gives a free PORT\n"
           "  at each start; KEY is kept in page.key in the configuration folder. Only this\n"
           "  machine can reach the page.\n"
           "\n"
           "Configuration folder (config.json, page.key):\n"
           "  " +
           configDir +
           "\n"
           "  that is %APPDATA%\\Tavrin710 when APPDATA is set (Windows), else\n"
           "  $XDG_CONFIG_HOME/Tavrin710, by default ~/.config/Tavrin710.\n"
           "\n"
           "Environment:\n"
           "  BROWSER          commands that open the page, separated by ':', \"%s\" standing\n"
           "                   for the address; \"none\" opens nothing (on Windows only \"none\"\n"
           "                   is read)\n"
           "  APPDATA          folder of the configuration folder, and of the crash log\n"
           "  XDG_CONFIG_HOME  folder of the configuration folder when APPDATA is unset\n"
           "  HOME             gives ~/.config when neither is set\n"
           "  XDG_RUNTIME_DIR, TMPDIR\n"
           "                   private temporary folder for the browser window's profile\n"
           "                   (not on Windows)\n";
}

int answerCommandLine(const CommandLine& cli, const std::string& configDir) {
    switch (cli.action) {
        case CliAction::Help:
            // The help holds literal percent signs ("%s", %APPDATA%), so it is written with fputs
            // and must never serve as a printf format.
            std::fputs(helpText(configDir).c_str(), stdout);
            return 0;
        case CliAction::Version:
            std::fputs(versionText().c_str(), stdout);
            return 0;
        case CliAction::UsageError:
            std::fprintf(stderr, "tavrin710: %s\n", cli.error.c_str());
            std::fputs(helpText(configDir).c_str(), stderr);
            return 2;
        // Run has nothing to print and shares status 0 with the answered options, so the caller
        // has to look at the action, not the status, to know whether to start.
        case CliAction::Run:
            break;
    }
    return 0;
}

}  // namespace tav

/*
 * Picks a way to show the page and starts one program for it, falling from one choice to the next
 * until a start succeeds. openWindow takes $BROWSER first, then the application-mode browsers
 * found on the PATH, with a profile folder of their own when one is acceptable, and last xdg-open.
 * Each attempt goes through startDetached, whose success ends the search and whose error text goes
 * to the log. No state outlives a call.
 */
#include "platform/browser.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "util/strf.h"

namespace tav::platform {

namespace {

// Browsers that offer an application window, by the names their packages install.
const char* const kAppBrowsers[] = {
    "chromium",       "chromium-browser",      "google-chrome", "google-chrome-stable",
    "microsoft-edge", "microsoft-edge-stable",
};

// Empty parts are kept: "a::b" on ':' gives "a", "", "b", and an empty string gives one empty
// part, so callers must drop what they don't want.
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        parts.push_back(
            s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Runs of spaces count as one separator. There is no quoting, so a word can't contain a space.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    for (auto& w : splitOn(s, ' '))
        if (!w.empty()) out.push_back(w);
    return out;
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void say(const std::function<void(const std::string&)>& log, const std::string& line) {
    if (log) log(line);
}

// $BROWSER: commands separated by ":", each split into words and run without a shell; "%s"
// stands for the address, which is appended when no word holds it.
bool tryUserCommands(const std::string& spec, const std::string& url, WindowResult& res,
                     const std::function<void(const std::string&)>& log) {
    // With "foo -n %s:bar" and address U, foo is tried with -n and U, then bar with U. The address
    // goes in after both splits, so a colon or space in it cuts nothing.
    for (const auto& cmd : splitOn(spec, ':')) {
        std::vector<std::string> argv = words(cmd);
        // An empty command, as between two colons, is skipped rather than run.
        if (argv.empty()) continue;
        bool placed = false;
        for (auto& w : argv) {
            for (size_t at; (at = w.find("%s")) != std::string::npos;) {
                w.replace(at, 2, url);
                placed = true;
            }
        }
        if (!placed) argv.push_back(url);
        std::string program = argv.front();
        argv.erase(argv.begin());
        say(log, strf("fenêtre : essai %s", program.c_str()));
        std::string err;
        if (startDetached(program, argv, &err)) {
            say(log, strf("fenêtre : lancée via %s", baseName(program).c_str()));
            res = {WindowWay::UserCommand, program};
            return true;
        }
        say(log, strf("fenêtre : échec %s : %s", program.c_str(), err.c_str()));
    }
    return false;
}

}  // namespace

// Keeps the order of kAppBrowsers, which is therefore the order of preference; empty when none is
// installed.
std::vector<std::string> edgePaths() {
    std::vector<std::string> out;
    for (const char* name : kAppBrowsers) {
        std::string p = findOnPath(name);
        if (!p.empty()) out.push_back(p);
    }
    return out;
}

WindowResult openWindow(const std::string& url,
                        const std::function<void(const std::string&)>& log) {
    WindowResult res;
    std::string userChoice = envVar("BROWSER");
    if (userChoice == "none") {
        res.way = WindowWay::Disabled;
        say(log,
            strf("fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à %s", url.c_str()));
        return res;
    }
    // When every command fails, `res` is still untouched and the search goes on below.
    if (!userChoice.empty() && tryUserCommands(userChoice, url, res, log)) return res;

    // The browser runs what it finds in its profile: a folder that another user prepared in a
    // shared temporary folder is not taken; the configuration folder is ours.
    std::vector<std::string> args = {"--app=" + url, "--window-size=1280,800"};
    // The folder is created before it is judged, and the first base that passes both steps wins.
    // If neither does, the browser is started without --user-data-dir.
    for (const std::string& base : {joinPath(tempDir(), "Tavrin710"), configDir()}) {
        const std::string profile = joinPath(base, "browser");
        if (makeDirs(profile) && placedByUsOnly(profile)) {
            args.insert(args.begin() + 1, "--user-data-dir=" + profile);
            break;
        }
    }
    for (const auto& path : edgePaths()) {
        say(log, strf("fenêtre : essai %s", path.c_str()));
        std::string err;
        if (startDetached(path, args, &err)) {
            say(log, strf("fenêtre : lancée via %s", baseName(path).c_str()));
            return {WindowWay::AppWindow, path};
        }
        say(log, strf("fenêtre : échec %s : %s", path.c_str(), err.c_str()));
    }

    say(log, "fenêtre : Edge/Chrome introuvable aux emplacements connus — navigateur par défaut");
    std::string err;
    if (startDetached("xdg-open", {url}, &err)) {
        res = {WindowWay::Default, "xdg-open"};
    } else {
        say(log, strf("fenêtre : 'start' a échoué : %s", err.c_str()));
        res = {WindowWay::Failed, ""};
    }
    // Logged even after a successful start, since a started xdg-open does not prove that a window
    // appeared.
    say(log, strf("fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à %s", url.c_str()));
    return res;
}

}  // namespace tav::platform

/*
 * Shows a URL in a browser window, going from the preferred way to the plainest. openWindow tries
 * each path from edgePaths as a chromeless app window, then the default browser through cmd, then
 * rundll32. The first start that succeeds decides the WindowResult, and each attempt's outcome
 * goes to the optional log.
 */
#include "platform/browser.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "util/strf.h"

namespace tav::platform {

namespace {

// `path` is relative to the folder that the environment variable `envVar` holds.
struct Candidate {
    const char* envVar;
    const char* path;
};

// The order is the order of trial: both Edge locations come before Chrome.
const Candidate kCandidates[] = {
    {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
    {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
    {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
    {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
    {"LOCALAPPDATA", "Google\\Chrome\\Application\\chrome.exe"},
};

std::string baseName(const std::string& path) {
    auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

void say(const std::function<void(const std::string&)>& log, const std::string& line) {
    if (log) log(line);
}

}  // namespace

std::vector<std::string> edgePaths() {
    std::vector<std::string> out;
    for (const auto& c : kCandidates) {
        // An unset variable drops its candidate; joining onto an empty base would give a relative
        // path.
        std::string base = envVar(c.envVar);
        if (!base.empty()) out.push_back(joinPath(base, c.path));
    }
    return out;
}

WindowResult openWindow(const std::string& url,
                        const std::function<void(const std::string&)>& log) {
    const std::string byHand =
        strf("fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à %s", url.c_str());
    // Same headless switch as elsewhere (tests, a machine without a desktop).
    if (envVar("BROWSER") == "none") {
        say(log, byHand);
        return {WindowWay::Disabled, ""};
    }
    std::string profile = joinPath(joinPath(tempDir(), "Tavrin710"), "win");
    makeDirs(profile);
    // A profile folder of its own keeps the window apart from a browser the user already has
    // running, which would otherwise take over the request and ignore the size.
    const std::vector<std::string> args = {"--app=" + url, "--user-data-dir=" + profile,
                                           "--window-size=1280,800"};
    for (const auto& path : edgePaths()) {
        // fileSize gives -1 for a missing file, so browsers that are not installed are passed over
        // without a log line.
        if (fileSize(path) < 0) continue;
        say(log, strf("fenêtre : essai %s", path.c_str()));
        std::string err;
        if (startDetached(path, args, &err)) {
            say(log, strf("fenêtre : lancée via %s", baseName(path).c_str()));
            return {WindowWay::AppWindow, path};
        }
        say(log, strf("fenêtre : échec %s : %s", path.c_str(), err.c_str()));
    }
    say(log, "fenêtre : Edge/Chrome introuvable aux emplacements connus — navigateur par défaut");
    // Stays at its default value when both fallbacks below fail.
    WindowResult res;
    std::string err;
    // `start` takes a first quoted argument as a window title, hence the empty one before the URL.
    if (startDetached("cmd", {"/c", "start", "", url}, &err)) {
        res = {WindowWay::Default, "cmd"};
    } else {
        say(log, strf("fenêtre : 'start' a échoué : %s", err.c_str()));
        if (startDetached("rundll32", {"url.dll,FileProtocolHandler", url}))
            res = {WindowWay::LastResort, "rundll32"};
    }
    say(log, byHand);
    return res;
}

}  // namespace tav::platform

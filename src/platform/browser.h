#pragma once
// The page's window: a browser in application mode, else the default browser.
#include <functional>
#include <string>
#include <vector>

namespace tav::platform {

enum class WindowWay {
    Disabled,     // $BROWSER is "none": nothing opened on purpose
    UserCommand,  // the command(s) named by $BROWSER
    AppWindow,    // Edge, Chrome or Chromium with --app
    Default,      // the system's URL handler ("cmd /c start", xdg-open)
    LastResort,   // rundll32 url.dll (Windows)
    Failed,       // nothing could be started
};

struct WindowResult {
    WindowWay way = WindowWay::Failed;
    std::string program;  // what was started, as a path or command
};

// The application-mode browsers to try, in order: the five Edge/Chrome locations on Windows,
// those of chromium, google-chrome and microsoft-edge found on the PATH elsewhere.
std::vector<std::string> edgePaths();

// Opens `url` and returns once a program has been started (it does not wait for the window).
// `log` receives the console lines of each attempt, in order.
WindowResult openWindow(const std::string& url,
                        const std::function<void(const std::string&)>& log = nullptr);

}  // namespace tav::platform

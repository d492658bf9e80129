#pragma once
// The start sequence of the program, callable in-process by tests.
#include <functional>
#include <string>

namespace tav {

class App;

struct RunOptions {
    std::string cfgDir;          // empty: the platform's configuration folder
    bool openBrowser = true;     // false: skip the window step (tests)
    bool handleSignals = false;  // SIGTERM/SIGINT quit cleanly (the real program only)
    // Called once serving, before waiting for quit; tests use it to reach the App.
    std::function<void(App&)> onServing;
};

// Runs the whole program: start, serve until quit, shut down. Returns the exit status.
int runProgram(const RunOptions& opt = {});

}  // namespace tav

#pragma once
// Starting other programs, the browser window, and termination requests.
#include <functional>
#include <string>
#include <vector>

namespace tav::platform {

// Starts a program without waiting for it; false when it could not be started.
bool startDetached(const std::string& program, const std::vector<std::string>& args);

// Calls `onQuit` once (from a thread of its own) on SIGTERM/SIGINT, or a console close on Windows.
void onTerminationRequest(std::function<void()> onQuit);

}  // namespace tav::platform

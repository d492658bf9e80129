#pragma once
// Starting other programs, termination requests and the report of a fatal error.
#include <functional>
#include <string>
#include <vector>

namespace tav::platform {

// Starts a program without waiting for it; false when it could not be started, with the
// system's message in `error` when given. A `program` without a folder separator is looked up
// on the PATH. The program runs detached: its end leaves nothing to collect.
bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   std::string* error = nullptr);

// Full path of `name` found on the PATH (with the usual executable extensions on Windows);
// empty when not found.
std::string findOnPath(const std::string& name);

// Console lines are UTF-8: a Windows console starts in the OEM code page, which would garble
// the accents. Nothing to do elsewhere.
void useUtf8Console();

// Lets the process hold as many open files and sockets as the system allows it (the soft limit
// raised to the hard one), so that a flood of connections does not starve the radio's port.
// Nothing to do on Windows.
void raiseDescriptorLimit();

// Calls `onQuit` once (from a thread of its own) on SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1 or
// SIGUSR2, or on Windows a console close, log-off or shutdown; SIGPIPE is ignored. After that
// first request the default handling of SIGTERM and SIGINT is back, so a second Ctrl-C ends
// the process.
void onTerminationRequest(std::function<void()> onQuit);

// Given what the error says (empty when it is not a standard exception, or not an exception at
// all) and the stack of the thread that raised it, one line per frame.
using FatalReport = std::function<void(const std::string& what, const std::string& trace)>;

// From now on an exception that nothing catches, on any thread, or any other call of
// std::terminate, calls `report` on the failing thread before its stack is unwound, then ends
// the process with status 1. Install once, before the program's threads start.
void onFatalError(FatalReport report);

}  // namespace tav::platform

#pragma once
// A program started with its console output captured: tests run the program as a process.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tav::platform {

// Environment changes for the started program: a value sets, nullopt removes.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ChildProcess {
public:
    virtual ~ChildProcess() = default;  // kills the program if it still runs
    virtual int pid() const = 0;
    // One line of standard output or error, without its line feed; false on time-out or when
    // every writer has closed the output.
    virtual bool readLine(std::string& line, std::chrono::milliseconds timeout) = 0;
    // Asks the program to end (SIGTERM; on Windows: not available, false).
    virtual bool terminate() = 0;
    // The exit status once the program has ended within `timeout`; a program ended by a
    // signal gives 128 + the signal number.
    virtual std::optional<int> waitExit(std::chrono::milliseconds timeout) = 0;
};

// Null with the system's message in `error` when the program cannot be started.
std::unique_ptr<ChildProcess> startChild(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const EnvChanges& env, std::string& error);

}  // namespace tav::platform

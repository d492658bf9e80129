#pragma once
// The program's command line. Without arguments it starts; --help and --version answer and
// end; anything else is a usage error (exit status 2, as command-line tools agree).
#include <string>
#include <vector>

namespace tav {

enum class CliAction { Run, Help, Version, UsageError };

struct CommandLine {
    CliAction action = CliAction::Run;
    std::string error;  // UsageError: one line naming the argument
};

// `args` without the program's own name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// `configDir` is the folder this run would use: the help shows it as well as the rule.
std::string helpText(const std::string& configDir);
std::string versionText();

// Prints what a command line other than Run asks for and returns the exit status.
int answerCommandLine(const CommandLine& cli, const std::string& configDir);

}  // namespace tav

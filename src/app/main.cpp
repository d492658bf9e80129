/*
 * Sets up the console, then either answers a command-line action and exits with its status or runs
 * the program with signal handling on.
 */
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    tav::platform::useUtf8Console();
    const tav::CommandLine cli =
        tav::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (cli.action != tav::CliAction::Run)
        return tav::answerCommandLine(cli, tav::platform::configDir());
    tav::RunOptions opt;
    opt.handleSignals = true;
    return tav::runProgram(opt);
}

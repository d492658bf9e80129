#include "app/program.h"
#include "platform/process.h"

int main() {
    tav::platform::useUtf8Console();
    tav::RunOptions opt;
    opt.handleSignals = true;
    return tav::runProgram(opt);
}

#include "app/program.h"

int main() {
    tav::RunOptions opt;
    opt.handleSignals = true;
    return tav::runProgram(opt);
}

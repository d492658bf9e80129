// A library that leaves a mark when loaded: proof that the program ran code from its file.
#include <cstdlib>
#include <fstream>

namespace {

struct Mark {
    Mark() {
        if (const char* path = std::getenv("TAV_PLANTED_MARK")) std::ofstream(path) << "loaded\n";
    }
} mark;

}  // namespace

// A config.json text read at start-up. Whatever the file holds, the configuration that comes
// out must save to a file that reads back as the same configuration.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/config.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tav::fuzz::ScratchDir dir("config");
    static tav::App* app = new tav::App(dir.str());
    {
        std::ofstream f(dir.path() / "config.json", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    app->settings().initConfig();
    // A file that does not decode is kept aside under a new name: one per input otherwise.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("config.json.bad-", 0) == 0)
            std::filesystem::remove(e.path());
    const tav::Config loaded = app->settings().config();
    const std::string saved = tav::encodeConfig(loaded);
    tav::Config again;
    if (!tav::decodeConfig(saved, again)) __builtin_trap();
    if (tav::encodeConfig(again) != saved) __builtin_trap();
    return 0;
}

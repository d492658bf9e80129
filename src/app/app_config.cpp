#include <chrono>

#include "app/app.h"
#include "cat/engine.h"
#include "platform/paths.h"

namespace tav {

void App::initConfig() {
    std::string dir = cfgDir.empty() ? platform::configDir() : cfgDir;
    platform::makeDirs(dir);  // a failure shows up later as a failed save
    const std::string path = platform::joinPath(dir, "config.json");
    // A save cut short (the process killed) leaves its temporary file behind; only one copy of
    // the program runs per folder, so none of them belongs to a save under way.
    platform::removeInterruptedWrites(path);
    Config loaded;
    std::string text;
    if (platform::readFile(path, text))
        decodeConfig(text, loaded);  // unreadable or not JSON: the defaults, silently
    if (loaded.Baud == 0) loaded.Baud = kDefaultBaud;
    std::lock_guard lk(mu);
    cfgDir = dir;
    cfgPath = path;
    cfg = std::move(loaded);
}

void App::saveConfig() {
    // Encoding and writing happen one save at a time, so the file always ends with the
    // encoding of the later save.
    std::lock_guard save(saveMu);
    std::string text, path;
    {
        std::lock_guard lk(mu);
        text = encodeConfig(cfg);
        path = cfgPath;
    }
    if (!path.empty()) platform::writeFileAtomic(path, text);  // a failure keeps the old file
}

void App::applyConfig(const Json& data) {
    std::shared_ptr<Engine> e;
    int txTimeout = 0;
    if (data.is_object()) {
        std::lock_guard lk(mu);
        const auto str = [&](const char* key, std::string& out) {
            if (auto it = data.find(key); it != data.end() && it->is_string()) out = *it;
        };
        const auto num = [&](const char* key, int& out) {
            if (auto it = data.find(key); it != data.end() && it->is_number())
                out = truncToInt(it->get<double>());
        };
        const auto boolean = [&](const char* key, bool& out) {
            if (auto it = data.find(key); it != data.end() && it->is_boolean()) out = *it;
        };
        str("ft4222Lib", cfg.Ft4222Lib);
        num("scopeOffset", cfg.ScopeOffset);
        num("txTimeout", cfg.TxTimeout);
        boolean("rts", cfg.RTS);
        boolean("dtr", cfg.DTR);
        boolean("autoConnect", cfg.AutoConnect);
        if (auto it = data.find("rigctlOn"); it != data.end() && it->is_boolean())
            cfg.RigctlOn = it->get<bool>();
        num("rigctlPort", cfg.RigctlPort);
        e = eng;
        txTimeout = cfg.TxTimeout;
    }
    // The engine is called without the App's lock.
    if (e) e->setTxLimit(std::chrono::seconds(txTimeout));
    saveConfig();
    restartRig();
}

Json App::configForJS() {
    std::lock_guard lk(mu);
    return Json{
        {"port", cfg.Port},
        {"baud", cfg.Baud},
        {"rts", cfg.RTS},
        {"dtr", cfg.DTR},
        {"autoConnect", cfg.AutoConnect},
        {"txTimeout", cfg.TxTimeout},
        {"ft4222Lib", cfg.Ft4222Lib},
        {"scopeOffset", cfg.ScopeOffset},
        {"rigctlOn", cfg.RigctlOn.value_or(true)},
        {"rigctlPort", cfg.RigctlPort != 0 ? cfg.RigctlPort : kDefaultRigctlPort},
        {"configDir", cfgDir},
    };
}

Config App::config() {
    std::lock_guard lk(mu);
    return cfg;
}

std::string App::configPath() {
    std::lock_guard lk(mu);
    return cfgPath;
}

}  // namespace tav

#include <chrono>
#include <ctime>

#include "app/app.h"
#include "app/log.h"
#include "cat/engine.h"
#include "platform/paths.h"
#include "util/strf.h"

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
    const char* problem = nullptr;
    switch (platform::readRegularFile(path, kMaxConfigBytes, text)) {
        case platform::ReadOutcome::read:
            if (text.find_first_not_of(" \t\r\n") != std::string::npos &&
                !decodeConfig(text, loaded))
                problem = "illisible";
            break;
        case platform::ReadOutcome::missing:
            break;
        case platform::ReadOutcome::notRegular:
            problem = "pas un fichier ordinaire";
            break;
        case platform::ReadOutcome::tooLarge:
            problem = "trop grand";
            break;
        case platform::ReadOutcome::failed:
            problem = "lecture impossible";
            break;
    }
    if (loaded.Baud == 0) loaded.Baud = kDefaultBaud;
    const bool keep = !problem || keepAside(path, problem);
    std::lock_guard lk(mu);
    cfgDir = dir;
    cfgPath = keep ? path : std::string();  // never save over a file we could not set aside
    cfg = std::move(loaded);
}

bool App::keepAside(const std::string& path, const char* problem) {
    // The operator's settings may still be in there: the first save must not erase them.
    const std::tm t = localTime(std::time(nullptr));
    const std::string stamp =
        strf("%s.bad-%04d%02d%02d-%02d%02d%02d", path.c_str(), t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string aside = stamp;
    for (int n = 2; platform::fileSize(aside) >= 0; ++n) aside = strf("%s-%d", stamp.c_str(), n);
    std::string error;
    if (platform::renameFile(path, aside, error)) {
        const std::string line =
            strf("config.json inutilisable (%s) : gardé sous %s — réglages par défaut", problem,
                 aside.c_str());
        slog("%s", line.c_str());
        logLine(line);
        return true;
    }
    const std::string line = strf(
        "config.json inutilisable (%s) et impossible à mettre de côté (%s) — réglages par "
        "défaut, non enregistrés",
        problem, error.c_str());
    slog("%s", line.c_str());
    logLine(line);
    return false;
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

#include "app/config_store.h"

#include <ctime>

#include "app/app_log.h"
#include "app/log.h"
#include "platform/paths.h"
#include "util/strf.h"

namespace tav {

ConfigStore::ConfigStore(std::string dirOverride, AppLog& log, Applied applied)
    : log_(log), applied_(std::move(applied)), cfgDir_(std::move(dirOverride)) {}

void ConfigStore::initConfig() {
    std::string dir = configDir();
    if (dir.empty()) dir = platform::configDir();
    platform::makeDirs(dir);  // a failure shows up later as a failed save
    const std::string path = platform::joinPath(dir, "config.json");
    // A save cut short (the process killed) leaves its temporary file behind; only one copy of
    // the program runs per folder, so none of them belongs to a save under way.
    platform::removeInterruptedWrites(path);
    Config loaded;
    std::string text;
    const char* problem = nullptr;
    switch (platform::readRegularFile(path, kMaxConfigBytes, text)) {
        case platform::ReadOutcome::Read:
            if (text.find_first_not_of(" \t\r\n") != std::string::npos &&
                !decodeConfig(text, loaded))
                problem = "illisible";
            break;
        case platform::ReadOutcome::Missing:
            break;
        case platform::ReadOutcome::NotRegular:
            problem = "pas un fichier ordinaire";
            break;
        case platform::ReadOutcome::TooLarge:
            problem = "trop grand";
            break;
        case platform::ReadOutcome::Failed:
            problem = "lecture impossible";
            break;
    }
    if (loaded.baud == 0) loaded.baud = kDefaultBaud;
    const bool keep = !problem || keepAside(path, problem);
    std::lock_guard lk(mu_);
    cfgDir_ = dir;
    cfgPath_ = keep ? path : std::string();  // never save over a file we could not set aside
    cfg_ = std::move(loaded);
}

bool ConfigStore::keepAside(const std::string& path, const char* problem) {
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
        log_.logLine(line);
        return true;
    }
    const std::string line = strf(
        "config.json inutilisable (%s) et impossible à mettre de côté (%s) — réglages par "
        "défaut, non enregistrés",
        problem, error.c_str());
    log_.logLine(line);
    return false;
}

void ConfigStore::saveConfig() {
    std::unique_lock lk(mu_);
    const uint64_t mine = ++asked_;
    // A save under way on another thread writes this change too, once its current write is
    // done; this one returns when the file holds it.
    while (saving_ && written_ < mine) saved_.wait(lk);
    if (written_ >= mine) return;
    saving_ = true;
    struct Release {
        ConfigStore& store;
        std::unique_lock<std::mutex>& lk;
        ~Release() {
            if (!lk.owns_lock()) lk.lock();  // the loop ended by an exception
            store.saving_ = false;
            store.saved_.notify_all();
        }
    } release{*this, lk};
    // Writes never overlap, and each encodes the configuration after the last write: the file
    // always ends with the latest.
    while (written_ < asked_) {
        const uint64_t upTo = asked_;
        const std::string text = encodeConfig(cfg_);
        const std::string path = cfgPath_;
        lk.unlock();
        if (!path.empty()) platform::writeFileAtomic(path, text);  // a failure keeps the old
        lk.lock();
        written_ = upTo;
        saved_.notify_all();
    }
}

void ConfigStore::applyConfig(const Json& data) {
    ConfigChange change;
    if (data.is_object()) {
        std::lock_guard lk(mu_);
        const auto vcatWas = std::pair(cfg_.vcatOn, cfg_.vcatPort);
        applyPageConfig(data, cfg_);
        // The virtual port is made anew only when it changes: its client would lose the line.
        change.vcatChanged = vcatWas != std::pair(cfg_.vcatOn, cfg_.vcatPort);
        change.txTimeout = cfg_.txTimeout;
    }
    saveConfig();
    if (applied_) applied_(change);
}

Json ConfigStore::configForJS() const {
    std::lock_guard lk(mu_);
    Json out = pageConfig(cfg_);
    out["configDir"] = cfgDir_;
    return out;
}

Config ConfigStore::config() const {
    std::lock_guard lk(mu_);
    return cfg_;
}

std::string ConfigStore::configDir() const {
    std::lock_guard lk(mu_);
    return cfgDir_;
}

std::string ConfigStore::configPath() const {
    std::lock_guard lk(mu_);
    return cfgPath_;
}

void ConfigStore::setLink(const std::string& port, int baud) {
    std::lock_guard lk(mu_);
    cfg_.port = port;
    cfg_.baud = baud;
}

}  // namespace tav

#pragma once
// The configuration in force and its file, config.json: loaded once, saved whole and atomically.
// Applying the page's changes reports what other parts must redo; the store itself only stores.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app/config.h"
#include "cat/state.h"

namespace tav {

class AppLog;

// What a "config" message changed that other parts act on.
struct ConfigChange {
    std::optional<int> txTimeout;  // the transmit limit in force, seconds; none when no record
    bool vcatChanged = false;      // the virtual port switched or moved
};

class ConfigStore {
public:
    // Runs after each applyConfig and its save, with no lock held.
    using Applied = std::function<void(const ConfigChange&)>;

    // `dirOverride` empty: the platform's configuration folder. Nothing is read before
    // initConfig.
    ConfigStore(std::string dirOverride, AppLog& log, Applied applied);
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // Reads config.json; one that cannot be used is set aside and the defaults are taken.
    void initConfig();
    // Returns once config.json holds the configuration as it was at the call (or a later one);
    // a failure keeps the old file.
    void saveConfig();
    // The page's configuration record: its known keys of the right type are taken, then saved.
    void applyConfig(const Json& data);
    Json configForJS() const;
    Config config() const;  // a copy of the configuration in force
    std::string configDir() const;
    std::string configPath() const;  // empty when config.json is never to be written

    // One field, or several read together, copied out.
    template <class T>
    T get(T Config::*field) const {
        std::lock_guard lk(mu_);
        return cfg_.*field;
    }
    template <class T, class U, class... R>
    std::tuple<T, U, R...> get(T Config::*a, U Config::*b, R Config::*... rest) const {
        std::lock_guard lk(mu_);
        return {cfg_.*a, cfg_.*b, cfg_.*rest...};
    }
    template <class T, class V>
    void set(T Config::*field, V&& value) {
        std::lock_guard lk(mu_);
        cfg_.*field = std::forward<V>(value);
    }
    // The port last connected and its speed, changed together.
    void setLink(const std::string& port, int baud);

private:
    // Renames an unusable config.json beside itself and says so; false when it stays in place.
    bool keepAside(const std::string& path, const char* problem);

    AppLog& log_;
    const Applied applied_;
    mutable std::mutex mu_;  // a leaf: every field below
    Config cfg_;
    std::string cfgDir_;
    std::string cfgPath_;
    // Saves asked for and written, counted; one thread writes at a time, with mu_ released.
    uint64_t asked_ = 0;
    uint64_t written_ = 0;
    bool saving_ = false;
    std::condition_variable saved_;
};

}  // namespace tav

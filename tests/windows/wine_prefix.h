#pragma once
// A Wine prefix of its own in a scratch folder, headless: no display, no Mono or Gecko prompts,
// no Wine debug chatter. Windows programs run in it as Linux processes whose console we read.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tav::test {

class WinePrefix {
public:
    // `wine` is the wine64 loader; nothing happens until init().
    explicit WinePrefix(std::string wine);
    ~WinePrefix();  // ends every program of the prefix, then removes it
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Creates the prefix and reads its %APPDATA%. The first start of a prefix takes a while
    // (30-60 s, more on a loaded machine). False with the reason in `error`.
    bool init(std::chrono::seconds timeout, std::string& error);

    const std::string& wine() const { return wine_; }
    const std::filesystem::path& dir() const { return dir_; }
    // The environment every program of the prefix gets (Linux-side changes).
    platform::EnvChanges env() const;

    // "C:\users\me\AppData\Roaming" as Windows sees it, and as a Linux path.
    const std::string& appDataWindows() const { return appDataWin_; }
    std::filesystem::path appData() const { return toLinux(appDataWin_); }
    // A drive-C Windows path as a Linux path; empty for other drives.
    std::filesystem::path toLinux(const std::string& windowsPath) const;

    // Makes the Windows device `name` ("com5") open the Linux `target` (a pseudo-terminal).
    bool mapDevice(const std::string& name, const std::string& target, std::string& error) const;

    // Runs a Windows command to its end and returns its console lines; nullopt on failure or
    // time-out, with the reason in `error`.
    std::optional<std::vector<std::string>> run(const std::vector<std::string>& args,
                                                std::chrono::seconds timeout,
                                                std::string& error) const;

    // Ends every program running in the prefix.
    void killAll() const;

private:
    std::string wine_;
    std::filesystem::path dir_;
    std::string appDataWin_;
};

}  // namespace tav::test

#include "wine_prefix.h"

#include <atomic>
#include <random>
#include <thread>

namespace tav::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void chompCr(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

WinePrefix::WinePrefix(std::string wine) : wine_(std::move(wine)) {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("tav-wine-" + std::to_string(rd()) + "-" + std::to_string(rd()));
}

WinePrefix::~WinePrefix() {
    killAll();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

platform::EnvChanges WinePrefix::env() const {
    return {
        {"WINEPREFIX", dir_.string()},
        {"WINEDEBUG", "-all"},
        // Wine would otherwise offer to download Mono and Gecko.
        {"WINEDLLOVERRIDES", "mscoree,mshtml="},
        // Headless: Wine must not reach for a display.
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        // Wine fills these in from the prefix; the Linux side's values must not leak in.
        {"APPDATA", std::nullopt},
        {"LOCALAPPDATA", std::nullopt},
        // The program opens no window during tests.
        {"BROWSER", "none"},
    };
}

bool WinePrefix::init(std::chrono::seconds timeout, std::string& error) {
    // Only the owner may use a prefix: Wine refuses folders that belong to someone else.
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        error = "cannot create " + dir_.string() + ": " + ec.message();
        return false;
    }
    auto boot = run({"wineboot", "--init"}, timeout, error);
    if (!boot) {
        error = "wineboot: " + error;
        return false;
    }
    auto echo = run({"cmd", "/c", "echo", "%APPDATA%"}, timeout, error);
    if (!echo) {
        error = "cmd /c echo %APPDATA%: " + error;
        return false;
    }
    for (const auto& line : *echo)
        if (line.size() > 3 && line[1] == ':' && line[2] == '\\') appDataWin_ = line;
    if (appDataWin_.empty()) {
        error = "no %APPDATA% in the output of cmd";
        return false;
    }
    return true;
}

fs::path WinePrefix::toLinux(const std::string& windowsPath) const {
    if (windowsPath.size() < 3 || (windowsPath[0] != 'C' && windowsPath[0] != 'c') ||
        windowsPath[1] != ':' || windowsPath[2] != '\\')
        return {};
    fs::path p = dir_ / "drive_c";
    size_t start = 3;
    while (start < windowsPath.size()) {
        size_t end = windowsPath.find('\\', start);
        if (end == std::string::npos) end = windowsPath.size();
        if (end > start) p /= windowsPath.substr(start, end - start);
        start = end + 1;
    }
    return p;
}

bool WinePrefix::mapDevice(const std::string& name, const std::string& target,
                           std::string& error) const {
    const fs::path link = dir_ / "dosdevices" / name;
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
    if (ec) error = link.string() + ": " + ec.message();
    return !ec;
}

std::optional<std::vector<std::string>> WinePrefix::run(const std::vector<std::string>& args,
                                                        std::chrono::seconds timeout,
                                                        std::string& error) const {
    auto child = platform::startChild(wine_, args, env(), error);
    if (!child) return std::nullopt;
    // wineserver may keep our output pipe open after the program has ended, so the end of
    // the process is what ends the reading, not the end of the output.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines;
    std::string line;
    std::optional<int> status;
    while (!status) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "still running after " + std::to_string(timeout.count()) + " s";
            return std::nullopt;
        }
        while (child->readLine(line, 100ms)) {
            chompCr(line);
            lines.push_back(line);
        }
        status = child->waitExit(100ms);
    }
    while (child->readLine(line, 200ms)) {
        chompCr(line);
        lines.push_back(line);
    }
    if (*status != 0) {
        error = "exit status " + std::to_string(*status);
        return std::nullopt;
    }
    return lines;
}

void WinePrefix::killAll() const {
    if (!fs::exists(dir_ / "system.reg")) return;
    const std::string server = (fs::path(wine_).parent_path() / "wineserver").string();
    std::string error;
    auto child =
        platform::startChild(fs::exists(server) ? server : "wineserver", {"-k"}, env(), error);
    if (child) child->waitExit(30s);
}

}  // namespace tav::test

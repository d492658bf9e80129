#pragma once
// The built program run as a process on a configuration folder of its own, without a window;
// its console is read line by line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace tav::test {

class RunningProgram {
public:
    // `home` becomes XDG_CONFIG_HOME: the configuration is home/Tavrin710/config.json.
    // `env` adds to or overrides the usual changes.
    RunningProgram(const std::string& exe, const std::filesystem::path& home,
                   const platform::EnvChanges& env = {}) {
        platform::EnvChanges all = env;
        const platform::EnvChanges usual = {
            {"XDG_CONFIG_HOME", home.string()}, {"APPDATA", std::nullopt}, {"BROWSER", "none"}};
        for (const auto& u : usual) {
            bool given = false;
            for (const auto& e : env) given = given || e.first == u.first;
            if (!given) all.push_back(u);
        }
        std::string error;
        child_ = platform::startChild(exe, {}, all, error);
        EXPECT_TRUE(child_) << error;
    }

    // Any command line with its own environment changes (the Windows build runs under Wine).
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const platform::EnvChanges& env) {
        std::string error;
        child_ = platform::startChild(program, args, env, error);
        EXPECT_TRUE(child_) << error;
    }

    bool started() const { return child_ != nullptr; }
    // Ends the program at once with SIGKILL, as a crash or a power cut would; process() is
    // gone afterwards.
    void kill() { child_.reset(); }
    platform::ChildProcess& process() { return *child_; }

    // Reads on to the next line holding `text`; the whole line, or nullopt after `timeout`.
    std::optional<std::string> waitLine(const std::string& text,
                                        std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string line;
        while (child_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !child_->readLine(line, left)) return std::nullopt;
            lines.push_back(line);
            if (line.find(text) != std::string::npos) return line;
        }
        return std::nullopt;
    }

    // The page server's port from "serveur web : http://127.0.0.1:PORT/?k=KEY"; 0 when not
    // seen. The key is kept for pageKey().
    uint16_t waitPort(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        const std::string mark = "serveur web : http://127.0.0.1:";
        auto line = waitLine(mark, timeout);
        if (!line) return 0;
        const std::string key = "/?k=";
        const size_t at = line->find(key);
        pageKey_ = at == std::string::npos ? "" : line->substr(at + key.size());
        while (!pageKey_.empty() && (pageKey_.back() == '\r' || pageKey_.back() == '\n'))
            pageKey_.pop_back();
        return static_cast<uint16_t>(std::stoi(line->substr(line->find(mark) + mark.size())));
    }
    // The page's key from the last address waitPort read.
    const std::string& pageKey() const { return pageKey_; }

    // What the program still prints until it ends or the time is up: for a failure's message.
    std::string rest(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string out, line;
        while (child_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !child_->readLine(line, left)) break;
            lines.push_back(line);
            out += line + "\n";
        }
        return out;
    }

    bool saw(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> lines;

private:
    std::unique_ptr<platform::ChildProcess> child_;
    std::string pageKey_;
};

}  // namespace tav::test

/*
 * Creates a folder under the system's temporary folder, named from a tag and the steady clock's
 * count so that runs do not share one, and deletes it with its contents on destruction.
 */
#pragma once
// A configuration folder of the fuzzer's own, removed at exit.
#include <chrono>
#include <filesystem>
#include <string>

namespace tav::fuzz {

class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() /
                ("tav-fuzz-" + tag + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would name the same folder, and the first one destroyed would delete it under the
    // other.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string str() const { return path_.string(); }
    std::filesystem::path path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tav::fuzz

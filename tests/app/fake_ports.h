#pragma once
// Serial ports that exist only in the test: a scripted answer to the identity query, a record
// of every open and close.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "cat/byte_stream.h"

namespace tav::test {

// One opened port: answers what it is given after the first write, else stays silent.
class FakePort final : public ByteStream {
public:
    FakePort(std::string answer, std::function<void()> onClose)
        : answer_(std::move(answer)), onClose_(std::move(onClose)) {}
    ~FakePort() override { close(); }

    ReadResult read(char* buf, size_t cap) override {
        std::unique_lock lk(mu_);
        if (closed_) return ReadResult{0, "closed"};
        if (pending_.empty()) {
            lk.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return {};
        }
        // One byte at a time: the answer must be put together across reads.
        buf[0] = pending_.front();
        pending_.erase(0, 1);
        (void)cap;
        return ReadResult{1, {}};
    }
    std::string write(std::string_view bytes) override {
        std::lock_guard lk(mu_);
        if (closed_) return "closed";
        written_ += bytes;
        pending_ += answer_;
        answer_.clear();
        return {};
    }
    void close() override {
        std::function<void()> f;
        {
            std::lock_guard lk(mu_);
            if (closed_) return;
            closed_ = true;
            f = std::move(onClose_);
        }
        if (f) f();
    }

private:
    std::mutex mu_;
    std::string answer_, pending_, written_;
    bool closed_ = false;
    std::function<void()> onClose_;
};

// The computer's ports: which exist, which open at which speed, where the radio sits.
struct FakeBench {
    std::vector<platform::SerialPortEntry> ports;
    std::vector<std::string> names;  // the plain list
    // (port, speed) → answer to ";ID;"; a pair missing here opens and stays silent.
    std::map<std::pair<std::string, int>, std::string> answers;
    // (port, speed) pairs that fail to open.
    std::vector<std::pair<std::string, int>> refuse;
    bool refuseAll = false;
    std::string refuseReason = "Serial port busy";

    std::mutex mu;
    std::vector<std::pair<std::string, int>> opened;
    int open = 0;  // ports opened and not yet closed

    RadioLink::SerialAccess access() {
        RadioLink::SerialAccess s;
        s.list = [this] { return ports; };
        s.listNames = [this] { return names; };
        s.open = [this](const std::string& name, int baud, bool, bool,
                        std::string& error) -> std::unique_ptr<ByteStream> {
            std::lock_guard lk(mu);
            opened.emplace_back(name, baud);
            bool no = refuseAll;
            for (const auto& r : refuse) no = no || r == std::make_pair(name, baud);
            if (no) {
                error = refuseReason;
                return nullptr;
            }
            ++open;
            auto it = answers.find({name, baud});
            return std::make_unique<FakePort>(it == answers.end() ? "" : it->second, [this] {
                std::lock_guard l(mu);
                --open;
            });
        };
        return s;
    }
    std::vector<std::pair<std::string, int>> openedSoFar() {
        std::lock_guard lk(mu);
        return opened;
    }
    int stillOpen() {
        std::lock_guard lk(mu);
        return open;
    }
};

}  // namespace tav::test

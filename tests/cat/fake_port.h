#pragma once
// Scripted in-memory byte stream: records every write with its time, answers through an
// optional responder, and can be told to fail its reads.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cat/byte_stream.h"

namespace tav::test {

class FakePort : public ByteStream {
public:
    using Clock = std::chrono::steady_clock;
    struct Write {
        std::string bytes;
        Clock::time_point at;
    };

    // Given one written command, returns what the radio sends back (may be empty).
    std::function<std::string(const std::string&)> responder;

    ReadResult read(char* buf, size_t cap) override {
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, std::chrono::milliseconds(100),
                     [&] { return closed_ || failReads_ || !inbound_.empty(); });
        if (closed_) return {0, "port closed"};
        if (failReads_) return {0, failText_};
        size_t n = 0;
        if (!inbound_.empty()) {
            std::string& front = inbound_.front();
            n = std::min(cap, front.size());
            front.copy(buf, n);
            front.erase(0, n);
            if (front.empty()) inbound_.pop_front();
        }
        ++reads_;
        return {n, {}};
    }

    std::string write(std::string_view bytes) override {
        std::string reply;
        {
            std::lock_guard lk(mu_);
            if (closed_) return "port closed";
            if (failWrites_) return writeError_;
            writes_.push_back({std::string(bytes), Clock::now()});
        }
        cv_.notify_all();
        if (responder) reply = responder(std::string(bytes));
        {
            std::lock_guard lk(mu_);
            if (!reply.empty()) inbound_.push_back(reply);
        }
        cv_.notify_all();
        return {};
    }

    void close() override {
        {
            std::lock_guard lk(mu_);
            closed_ = true;
        }
        cv_.notify_all();
    }

    // Bytes the radio sends unasked, each string delivered by its own read.
    void inject(std::string bytes) {
        {
            std::lock_guard lk(mu_);
            inbound_.push_back(std::move(bytes));
        }
        cv_.notify_all();
    }

    void failReads(std::string text) {
        // Notified under the lock: the engine's owner may destroy this port as soon as the
        // reader sees the failure.
        std::lock_guard lk(mu_);
        failReads_ = true;
        failText_ = std::move(text);
        cv_.notify_all();
    }

    void failWrites(bool on, std::string text = "write refused") {
        std::lock_guard lk(mu_);
        failWrites_ = on;
        writeError_ = std::move(text);
    }

    std::vector<Write> writes() const {
        std::lock_guard lk(mu_);
        return writes_;
    }

    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (auto& w : writes()) out.push_back(w.bytes);
        return out;
    }

    bool closed() const {
        std::lock_guard lk(mu_);
        return closed_;
    }

    // Waits until pred(writes) holds; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<Write>&)>& pred,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        std::unique_lock lk(mu_);
        return cv_.wait_for(lk, timeout, [&] { return pred(writes_); });
    }

    // Waits until `cmd` has been written at least `times` times.
    bool waitForCommand(const std::string& cmd, int times = 1,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        return waitFor(
            [&](const std::vector<Write>& ws) {
                int n = 0;
                for (auto& w : ws) n += w.bytes == cmd;
                return n >= times;
            },
            timeout);
    }

private:
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::string> inbound_;
    std::vector<Write> writes_;
    bool closed_ = false;
    bool failReads_ = false;
    bool failWrites_ = false;
    std::string writeError_;
    std::string failText_;
    long reads_ = 0;
};

}  // namespace tav::test

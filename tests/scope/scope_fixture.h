/*
 * Gives a test control of both ends of a Scope: ScriptedSource takes the place of the bridge, and
 * Recorder supplies the application's callbacks and stores what is sent through them. The scope's
 * threads and the test's thread use both at once, so each object guards its state with its own
 * mutex. Both must outlive the Scope that was given them.
 */
#pragma once
// A scope wired to recorders instead of the application, and a scripted hardware source.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "scope/scope.h"
#include "support/eventually.h"

namespace tav::test {

class ScriptedSource final : public HwSource {
public:
    void queue(const Bytes& f) {
        std::lock_guard lk(m_);
        script_.push_back(f);
    }
    // The read is counted and announced before it waits, so a test can see it while it is held.
    // Waiting gives up the mutex, which lets queue() and hold() run meanwhile. The script is
    // looked at after the wait, so a frame queued during the hold is returned by this very read.
    std::optional<Bytes> readHWFrame() override {
        std::unique_lock lk(m_);
        ++reads_;
        inRead_ = true;
        gate_.notify_all();
        gate_.wait(lk, [&] { return !held_; });
        inRead_ = false;
        if (script_.empty()) return std::nullopt;
        Bytes f = std::move(script_.front());
        script_.pop_front();
        return f;
    }
    void hwReset() override {
        std::lock_guard lk(m_);
        ++resets_;
    }
    void setLibraryPath(const std::string& p) override {
        std::lock_guard lk(m_);
        path_ = p;
    }
    HwFault fault() override {
        std::lock_guard lk(m_);
        return fault_;
    }
    void setFault(HwFault f) {
        std::lock_guard lk(m_);
        fault_ = std::move(f);
    }
    int readCount() {
        std::lock_guard lk(m_);
        return reads_;
    }
    int resetCount() {
        std::lock_guard lk(m_);
        return resets_;
    }
    std::string libraryPath() {
        std::lock_guard lk(m_);
        return path_;
    }
    // While held, a read waits inside the source, as a slow bridge would.
    void hold(bool on) {
        {
            std::lock_guard lk(m_);
            held_ = on;
        }
        // One condition variable serves both the held reader and waitInRead(), hence notify_all:
        // waking a single thread could pick the wrong one.
        gate_.notify_all();
    }
    // Call hold(true) first. A read that isn't held never releases the mutex with inRead_ set, so
    // it can't be seen from here. False means the limit passed.
    bool waitInRead(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lk(m_);
        return gate_.wait_for(lk, limit, [&] { return inRead_; });
    }

private:
    std::mutex m_;
    std::condition_variable gate_;
    bool held_ = false;
    bool inRead_ = false;
    std::deque<Bytes> script_;  // then failures
    int reads_ = 0;
    int resets_ = 0;
    std::string path_;
    HwFault fault_;
};

// Everything the scope sends out, and the radio it sees.
struct Recorder {
    std::mutex m;
    std::vector<Bytes> frames;
    std::vector<Json> statuses;
    std::vector<std::string> logs;
    bool demo = true;
    bool tx = false;
    std::optional<StateMap> state;  // nothing: no engine
    int failFrames = 0;             // frames whose sending throws; -1: every one

    // The callbacks capture this, so the Recorder must not move or be destroyed while a scope can
    // still call them.
    ScopeHost host() {
        ScopeHost h;
        h.demo = [this] {
            std::lock_guard lk(m);
            return demo;
        };
        h.txOn = [this] {
            std::lock_guard lk(m);
            return tx;
        };
        h.snapshot = [this] {
            std::lock_guard lk(m);
            return state;
        };
        h.pushFrame = [this](std::string f) {
            std::lock_guard lk(m);
            if (failFrames != 0) {
                // Counts down only when positive: 2 refuses two frames and then accepts, while -1
                // refuses for good. A refused frame is not stored.
                if (failFrames > 0) --failFrames;
                throw std::runtime_error("page hub refused the frame");
            }
            frames.emplace_back(f.begin(), f.end());
        };
        h.broadcastStatus = [this](const Json& d) {
            std::lock_guard lk(m);
            statuses.push_back(d);
        };
        h.logf = [this](const std::string& line) {
            std::lock_guard lk(m);
            logs.push_back(line);
        };
        h.libPath = [] { return std::string("/opt/ftdi/libft4222.so"); };
        return h;
    }
    void set(bool isDemo, bool isTx) {
        std::lock_guard lk(m);
        demo = isDemo;
        tx = isTx;
    }
    std::size_t frameCount() {
        std::lock_guard lk(m);
        return frames.size();
    }
    // Returns a copy made under the lock, so the caller can loop over it while the scope goes on
    // adding.
    std::vector<Json> statusCopy() {
        std::lock_guard lk(m);
        return statuses;
    }
    std::vector<std::string> logCopy() {
        std::lock_guard lk(m);
        return logs;
    }
};

}  // namespace tav::test

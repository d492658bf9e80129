#pragma once
// The one thread that runs link operations (connect, demonstration, disconnect, detection) in
// the order they were asked for, so that two of them never overlap.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tav {

class LinkWorker {
public:
    LinkWorker();
    ~LinkWorker();  // stop()
    LinkWorker(const LinkWorker&) = delete;
    LinkWorker& operator=(const LinkWorker&) = delete;

    // False once stopped: the operation is dropped.
    bool post(std::function<void()> op);
    // The running operation completes, those still waiting are dropped. Idempotent. Must not be
    // called from an operation.
    void stop();
    // Waits until nothing is running or waiting.
    void drain();

private:
    void run();

    std::mutex mu_;
    std::mutex joinMu_;  // stop() from two threads joins once
    std::condition_variable cv_;
    std::deque<std::function<void()>> ops_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tav

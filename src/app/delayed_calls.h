#pragma once
// Calls run once after a delay, all on one thread that lives as long as the object: a burst of
// calls costs entries in a list, never a thread each. Destruction cancels the calls still
// waiting and waits for the one running, so none outlives the object it calls into.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tav {

class DelayedCalls {
public:
    DelayedCalls() = default;
    ~DelayedCalls() { cancelAll(); }
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Ignored once cancelAll() has run. False with `error` when the thread that runs the calls
    // could not be started: the call is dropped.
    bool after(std::chrono::milliseconds delay, std::function<void()> call,
               std::string* error = nullptr);
    // Drops the waiting calls, waits for the running one. Must not be called from a call.
    void cancelAll();
    size_t pending() const;

private:
    void run();

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
    bool busy_ = false;  // a call is running
    bool cancelled_ = false;
    std::mutex joinMu_;  // cancelAll() from two threads joins once
    std::thread thread_;
};

}  // namespace tav

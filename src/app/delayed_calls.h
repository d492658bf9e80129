#pragma once
// Calls run once after a delay, each on a thread of its own. Destruction cancels the calls
// still waiting and waits for those running, so none outlives the object it calls into.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tav {

class DelayedCalls {
public:
    DelayedCalls() = default;
    ~DelayedCalls() { cancelAll(); }
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Ignored once cancelAll() has run.
    void after(std::chrono::milliseconds delay, std::function<void()> call);
    // Drops the waiting calls, waits for the running ones. Must not be called from a call.
    void cancelAll();
    size_t pending() const;

private:
    void start(std::chrono::milliseconds delay, std::function<void()> call);

    mutable std::mutex mu;
    std::condition_variable cv;
    size_t running = 0;  // threads not yet finished
    bool cancelled = false;
};

}  // namespace tav

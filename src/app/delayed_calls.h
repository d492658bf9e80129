#pragma once
// Calls run once after a delay, as timers on an event loop the caller already runs: a burst of
// calls costs timers, never a thread. Cancelling (or destroying the object) drops the calls
// still waiting and waits for the one running, so none outlives the object it calls into.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>

namespace tav {

class DelayedCalls {
public:
    explicit DelayedCalls(boost::asio::io_context& io) : io_(io) {}
    ~DelayedCalls() { cancelAll(); }
    DelayedCalls(const DelayedCalls&) = delete;
    DelayedCalls& operator=(const DelayedCalls&) = delete;

    // Runs `call` on the loop's thread after `delay`. Ignored once cancelAll() has run.
    void after(std::chrono::milliseconds delay, std::function<void()> call);
    // Drops the waiting calls and waits for the running one, unless called from that call.
    void cancelAll();
    size_t pending() const;

private:
    // Outlives this object in the handlers of timers still waiting on the loop.
    struct Shared {
        std::mutex mu;
        std::condition_variable done;
        size_t waiting = 0;
        bool busy = false;  // a call is running
        std::thread::id runner;
        bool cancelled = false;
    };

    boost::asio::io_context& io_;
    std::shared_ptr<Shared> s_ = std::make_shared<Shared>();
};

}  // namespace tav

#pragma once
// The network side's event loop: one io_context and the one thread that runs it. Servers and
// their connections (rigctl, flrig, the page server) are asynchronous objects on it, so threads
// do not grow with clients. Destroy it after every object that uses its io_context.
#include <functional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace tav {

class NetLoop {
public:
    NetLoop();
    ~NetLoop();  // stops the loop and joins its thread; handlers not run are destroyed
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    boost::asio::io_context& context() { return io_; }

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::thread thread_;
};

// Runs `fn` on the thread that runs `io` and waits for it; at once when called there. What a
// server's stop uses, so that its listener and connections are touched by one thread only.
void runOnLoop(boost::asio::io_context& io, const std::function<void()>& fn);

}  // namespace tav

/*
 * Keeps one io_context running on its own thread, and lets other threads have a call run there and
 * wait for it.
 */
#include "util/net_loop.h"

#include <future>

#include <boost/asio/post.hpp>

namespace tav {

// The guard keeps run() from returning while no handler is pending.
NetLoop::NetLoop() : work_(io_.get_executor()) {
    thread_ = std::thread([this] {
        // A handler's exception belongs to its connection; the loop carries on.
        for (;;) {
            try {
                io_.run();
                return;
            } catch (...) {}
        }
    });
}

NetLoop::~NetLoop() {
    work_.reset();
    io_.stop();
    thread_.join();
}

void runOnLoop(boost::asio::io_context& io, const std::function<void()>& fn) {
    // Posting and waiting from the loop's own thread would deadlock.
    if (io.get_executor().running_in_this_thread()) return fn();
    std::promise<void> done;
    boost::asio::post(io, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace tav

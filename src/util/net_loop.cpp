#include "util/net_loop.h"

namespace tav {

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

}  // namespace tav

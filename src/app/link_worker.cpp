#include "app/link_worker.h"

namespace tav {

LinkWorker::LinkWorker() : thread([this] { run(); }) {}

LinkWorker::~LinkWorker() {
    stop();
}

bool LinkWorker::post(std::function<void()> op) {
    {
        std::lock_guard lk(mu);
        if (stopping) return false;
        ops.push_back(std::move(op));
    }
    cv.notify_all();
    return true;
}

void LinkWorker::stop() {
    {
        std::lock_guard lk(mu);
        stopping = true;
        ops.clear();
    }
    cv.notify_all();
    std::lock_guard jl(joinMu);
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void LinkWorker::drain() {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return stopping || (ops.empty() && !busy); });
}

void LinkWorker::run() {
    std::unique_lock lk(mu);
    for (;;) {
        cv.wait(lk, [&] { return stopping || !ops.empty(); });
        if (stopping) break;
        auto op = std::move(ops.front());
        ops.pop_front();
        busy = true;
        lk.unlock();
        op();
        op = nullptr;  // whatever the operation captured goes now, off the lock
        lk.lock();
        busy = false;
        cv.notify_all();
    }
    busy = false;
    cv.notify_all();
}

}  // namespace tav

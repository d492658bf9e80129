/*
 * Queues closures under one mutex and runs them one by one on a thread the constructor starts. One
 * condition variable serves both the worker, waiting for work, and drain(), waiting for none.
 */
#include "app/link_worker.h"

namespace tav {

// thread_ is the last member, so the lock, queue and flags that run() uses exist before it starts.
LinkWorker::LinkWorker() : thread_([this] { run(); }) {}

LinkWorker::~LinkWorker() {
    stop();
}

bool LinkWorker::post(std::function<void()> op) {
    {
        std::lock_guard lk(mu_);
        if (stopping_) return false;
        ops_.push_back(std::move(op));
    }
    cv_.notify_all();
    return true;
}

void LinkWorker::stop() {
    {
        std::lock_guard lk(mu_);
        stopping_ = true;
        ops_.clear();
    }
    cv_.notify_all();
    std::lock_guard jl(joinMu_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LinkWorker::drain() {
    std::unique_lock lk(mu_);
    // A stop also ends this wait, even while the last operation is still running.
    cv_.wait(lk, [&] { return stopping_ || (ops_.empty() && !busy_); });
}

void LinkWorker::run() {
    std::unique_lock lk(mu_);
    for (;;) {
        cv_.wait(lk, [&] { return stopping_ || !ops_.empty(); });
        if (stopping_) break;
        auto op = std::move(ops_.front());
        ops_.pop_front();
        busy_ = true;
        lk.unlock();
        op();
        op = nullptr;  // whatever the operation captured goes now, off the lock
        lk.lock();
        busy_ = false;
        cv_.notify_all();
    }
    busy_ = false;
    cv_.notify_all();
}

}  // namespace tav

/*
 * Plays a radio on one end of a pseudo-terminal. A background thread reads bytes, cuts them into
 * commands at ";", asks the script for a reply and writes it back. Each command is recorded with
 * its time under mu_, and cv_ wakes tests blocked in waitFor.
 */
#include "pty_radio.h"

#include "platform/pty.h"

namespace tav::test {

PtyRadio::PtyRadio(Script script) : script_(std::move(script)) {
    platform::PseudoTerminal pt;
    std::string error;
    // On failure master_ stays null and no thread starts, so ok() is false and hangUp has nothing
    // to close or join.
    if (!platform::openPseudoTerminal(pt, error)) return;
    master_ = std::move(pt.master);
    slave_ = pt.farName;
    thread_ = std::thread([this] { run(); });
}

PtyRadio::~PtyRadio() {
    hangUp();
}

void PtyRadio::hangUp() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    if (master_) master_->close();  // also releases the reader
    if (thread_.joinable()) thread_.join();
}

void PtyRadio::run() {
    std::string line;
    char buf[256];
    for (;;) {
        {
            std::lock_guard lk(mu_);
            if (stop_) return;
        }
        if (!reading_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        ReadResult r = master_->read(buf, sizeof buf);
        if (r.failed()) {
            // Nothing holds the far end open yet, or any more.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        for (size_t i = 0; i < r.n; ++i) {
            // line outlives a single read, so "FA00" followed by "7074000;" still gives the one
            // command "FA007074000".
            if (buf[i] != ';') {
                line += buf[i];
                continue;
            }
            std::string reply = script_(line);
            {
                std::lock_guard lk(mu_);
                got_.push_back({line, std::chrono::steady_clock::now()});
            }
            cv_.notify_all();
            if (!reply.empty()) master_->write(reply);
            line.clear();
        }
    }
}

std::vector<PtyRadio::Received> PtyRadio::received() const {
    std::lock_guard lk(mu_);
    return got_;
}

std::vector<std::string> PtyRadio::commands() const {
    std::lock_guard lk(mu_);
    std::vector<std::string> out;
    for (const auto& r : got_) out.push_back(r.cmd);
    return out;
}

bool PtyRadio::waitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                       std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lk(mu_);
    for (;;) {
        std::vector<std::string> cmds;
        for (const auto& r : got_) cmds.push_back(r.cmd);
        // pred runs with mu_ held, so it must not call received() or commands(). It is tested
        // before the deadline, so even a zero time-out checks once.
        if (pred(cmds)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        cv_.wait_until(lk, deadline);
    }
}

}  // namespace tav::test

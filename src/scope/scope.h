#pragma once
// The spectrum scope: one frame every 85 ms to every page, from the radio's FT4222 bridge or,
// in demonstration or without any radio, from a synthetic spectrum.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cat/state.h"
#include "scope/demo_spectrum.h"
#include "scope/hw_source.h"
#include "scope/scope_frame.h"
#include "util/one_shot.h"
#include "scope/tx_recovery.h"
#include "util/clock.h"

namespace tav {

class Engine;

// How the scope reaches the rest of the program. Every member is called with no scope lock
// held; unset members are no-ops (the radio ones then mean "no engine").
struct ScopeHost {
    std::function<bool()> demo;                          // no engine, or the engine's Demo flag
    std::function<bool()> txOn;                          // an engine exists and transmits
    std::function<std::optional<StateMap>()> snapshot;   // nothing without an engine
    std::function<void(std::string frame)> pushFrame;    // binary, to every page
    std::function<void(const Json& d)> broadcastStatus;  // the record of a "scopestat"
    std::function<void(const std::string& line)> logf;
    std::function<std::string()> libPath;  // the operator's FT4222 library path
};

// Fills the radio members of `host` from the current engine given by `current`.
void bindEngine(ScopeHost& host, std::function<std::shared_ptr<Engine>()> current);

class Scope {
public:
    static constexpr std::chrono::milliseconds kTick{85};
    static constexpr std::chrono::milliseconds kRetry{120};
    static constexpr std::chrono::seconds kStale{2};
    static constexpr std::chrono::seconds kResetAfter{3};
    static constexpr std::chrono::seconds kStatsEvery{3};

    Scope(ScopeHost host, HwSource& hw, const Clock& clock = SystemClock::instance());
    ~Scope();  // stops the run and waits for its threads
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void start();
    void stopScope();
    // Stops the run without telling the pages and waits for its threads: before the program
    // exits, so that none is still ending while it does. Not from a scope thread.
    void end();
    void cmd(const std::string& a);  // "start", "retry", "stop"
    void setSpan(int idx);
    bool demo() const;
    bool running() const;
    // {"state": "running"} or {"state": "idle"}; while running with a fault the operator can
    // fix, also "fault" (HwFault's code) and, for a missing library, "searched".
    Json status() const;

    // This tick's frame, or nothing (no fresh hardware frame).
    std::optional<Bytes> buildFrame();
    void logStats();
    // One read of the hardware reader; `lastGood` is when it last got a frame. False when
    // nothing was read (the reader then waits before the next round).
    bool hwStep(SteadyTime& lastGood);

private:
    void loop(std::shared_ptr<OneShot> stop);
    void hwReader(std::shared_ptr<OneShot> stop);
    std::optional<Bytes> buildDemo();
    std::optional<Bytes> buildHardware();
    void log(const std::string& line) const;
    void spawn(std::function<void()> body);
    Json statusLocked() const;  // mu_ held
    // Tells the pages and the log when the source's fault changed since the last read.
    void noteFault();

    const ScopeHost host_;
    HwSource& hw_;
    const Clock& clock_;

    mutable std::mutex mu_;  // running_, spanIdx_, stop_, fault_, phase_, threads_
    bool running_ = false;
    int spanIdx_ = 6;
    std::shared_ptr<OneShot> stop_;
    HwFault fault_;  // as last told to the pages; cleared by start()
    double phase_ = 0;
    struct Worker {
        std::thread t;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> threads_;

    mutable std::mutex hwMu_;                // the four hw*_ fields
    std::shared_ptr<const Bytes> hwLatest_;  // never changed in place
    SteadyTime hwAt_{};
    long long hwReads_ = 0;
    long long hwOk_ = 0;

    // The frame loop's own; locked only because the loops of two runs may briefly overlap.
    std::mutex recMu_;
    TxRecovery recovery_;
};

std::shared_ptr<Scope> newScope(ScopeHost host);

}  // namespace tav

#pragma once
// The spectrum scope: one frame every 85 ms to every page, from the radio's FT4222 bridge or,
// in demonstration or without any radio, from a synthetic spectrum. The frames are ticks of a
// timer on the network loop; only the bridge's blocking reads have a thread.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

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

// A fixed grid of ticks `period` apart from `start`. After a late tick one missed tick fires at
// once, in place of the next grid point; the others are dropped rather than bunched.
class TickGrid {
public:
    TickGrid(SteadyTime start, std::chrono::nanoseconds period)
        : next_(start + period), period_(period) {}
    SteadyTime first() const { return next_; }
    // When the next tick fires, the last one having ended at `now`.
    SteadyTime after(SteadyTime now) {
        next_ += period_;
        if (next_ > now) return next_;
        while (next_ <= now) next_ += period_;
        return now;
    }

private:
    SteadyTime next_;
    std::chrono::nanoseconds period_;
};

class Scope {
public:
    static constexpr std::chrono::milliseconds kTick{85};
    static constexpr std::chrono::milliseconds kRetry{120};
    static constexpr std::chrono::seconds kStale{2};
    static constexpr std::chrono::seconds kResetAfter{3};
    static constexpr std::chrono::seconds kStatsEvery{3};

    // The frames are ticks of a timer on `io`'s thread (the network loop).
    Scope(ScopeHost host, HwSource& hw, boost::asio::io_context& io,
          const Clock& clock = SystemClock::instance());
    // end(); the ticks still waiting on the loop then end without touching the scope. Not from
    // a host call.
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    void start();
    void stopScope();
    // Stops the run without telling the pages and waits for a tick under way and for the
    // reader thread: before the program exits, so that nothing of the scope still calls the host.
    // On the loop's thread it waits for no tick: none is under way there but the caller's own,
    // when a host call ends the scope. Not from the reader thread.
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
    struct Shared;
    struct Run;  // one run's timer and ticker figures
    // Waits on `run`'s timer until `wake`, then ticks and waits again, while the run lasts and
    // the scope is there; on the loop's thread.
    static void arm(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Run>& run,
                    SteadyTime wake);
    // One frame to the pages, the rate each second, the statistics every 3 s.
    void tick(Run& run);
    // A tick threw: logged once per run of failures; after kTickFailuresStop in a row the run
    // stops and says why. False when the run is over.
    bool tickFailed(Run& run, const std::string& why);
    static constexpr int kTickFailuresStop = 20;
    // Ends `run`'s ticks at once instead of at its next one.
    void cancelTicks(std::shared_ptr<Run> run);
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
    boost::asio::io_context& io_;
    const Clock& clock_;

    // The scope's one lock, shared with the ticks still waiting on the loop, which may outlive
    // the scope.
    const std::shared_ptr<Shared> shared_;
    // shared_'s; guards every field below. Held for field work only, never across a host call
    // or the bridge.
    std::mutex& mu_;
    bool running_ = false;
    int spanIdx_ = 6;
    std::shared_ptr<OneShot> stop_;  // the current run's, also its reader's
    std::shared_ptr<Run> run_;       // the current run, for cancelTicks
    HwFault fault_;                  // as last told to the pages; cleared by start()
    double phase_ = 0;
    struct Worker {
        std::thread t;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> threads_;  // the readers

    std::shared_ptr<const Bytes> hwLatest_;  // never changed in place
    SteadyTime hwAt_{};
    long long hwReads_ = 0;
    long long hwOk_ = 0;

    TxRecovery recovery_;  // the ticks', one at a time on the loop
};

// The scope on the FT4222 bridge, ticking on `io`.
std::shared_ptr<Scope> newScope(ScopeHost host, boost::asio::io_context& io);

}  // namespace tav

#pragma once
// One CAT link to one FT-710: send queue, poll schedule, reply decoding, liveness, TX time-out.
// Knows nothing of pages or sockets; the owner installs the callbacks before start().
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cat/byte_stream.h"
#include "cat/state.h"
#include "util/clock.h"

namespace tav {

struct EngineCallbacks {
    std::function<void(StateMap changed)> update;
    std::function<void(const std::string& dir, const std::string& line)> traffic;  // "tx" / "rx"
    std::function<void(const std::string& line)> logf;  // already formatted
    std::function<void(bool alive)> alive;
    std::function<void(const std::string& error)> lost;  // at most once, from the reader thread
};

class Engine {
public:
    // NewEngine: takes ownership of the port; sends nothing, starts nothing.
    Engine(std::unique_ptr<ByteStream> port, std::string name, int baud, bool demo,
           const Clock& clock = SystemClock::instance());
    ~Engine();  // closes if still running
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::string name;
    const int baud;
    const bool demo;

    // Install before start(); unset members stay no-ops.
    void setCallbacks(EngineCallbacks cb);
    // seconds; 0 or less means no limit. May be changed at any time.
    void setTxLimit(std::chrono::seconds limit);

    void start();
    void close();  // safe from inside the lost callback
    void send(const std::string& cmd);
    StateMap snapshot() const;
    bool alive() const;
    bool txOn() const;
    void setMonitor(bool on);
    bool set(const std::string& key, const Json& value);
    bool act(const std::string& name, const Json& args);
    // Queues `cmd` like send() and waits for the first line from the radio that begins with
    // `prefix` (without ";"). Nothing after `timeout`, or when the link closes first.
    std::optional<std::string> request(const std::string& cmd, const std::string& prefix,
                                       std::chrono::milliseconds timeout);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tav

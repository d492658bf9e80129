#pragma once
// One CAT link to one FT-710: send queue, poll schedule, reply decoding, liveness, and the
// transmitter's book (who keys, the time-out, the dead-man, the unkeying at close).
// Knows nothing of pages or sockets; the owner installs the callbacks before start().
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cat/byte_stream.h"
#include "cat/state.h"
#include "cat/transmitter.h"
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
    // Safe from inside the lost callback. Writes what unkeys the radio last ("TX0;", "MX0;")
    // when the program keyed it or the radio says it transmits.
    void close();
    // Raw CAT text, queued as it is. False when the queue is full: nothing of it is queued then,
    // but any unkeying command in it.
    bool send(const std::string& cmd, const Keyer& who = {});
    StateMap snapshot() const;
    bool alive() const;
    bool txOn() const;
    void setMonitor(bool on);
    // `who` keys the transmitter when the setting, action or text does: its transmission ends
    // when it goes (release) or, with a dead-man, falls silent (seen).
    bool set(const std::string& key, const Json& value, const Keyer& who = {});
    bool act(const std::string& name, const Json& args, const Keyer& who = {});
    // The keyer went away: a transmission it keyed ends at once (logged with its label).
    void release(uint64_t keyerId);
    // The keyer is still there: its dead-man starts again.
    void seen(uint64_t keyerId);
    // Queues `cmd` like send() and waits for the first line from the radio that begins with
    // `prefix` (without ";"). Nothing after `timeout`, or when the link closes first.
    std::optional<std::string> request(const std::string& cmd, const std::string& prefix,
                                       std::chrono::milliseconds timeout, const Keyer& who = {});

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tav

#pragma once
// The engine's insides, shared by its source files and by the tests that drive the pure steps
// (queue, next, handle, set, housekeeping) without threads.
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "cat/send_queue.h"
#include "cat/transmitter.h"

namespace tav {

struct Engine::Impl {
    Impl(std::unique_ptr<ByteStream> port, int baud, const Clock& clock);

    std::unique_ptr<ByteStream> port;
    const int baud;
    const Clock& clock;

    // Installed before start(); read without the lock afterwards.
    std::function<void(StateMap)> update = [](StateMap) {};
    std::function<void(const std::string&, const std::string&)> traffic = [](const std::string&,
                                                                             const std::string&) {};
    std::function<void(const std::string&)> logf = [](const std::string&) {};
    std::function<void(bool)> alive = [](bool) {};
    std::function<void(const std::string&)> lost = [](const std::string&) {};

    mutable std::mutex mu;
    std::condition_variable cv;  // stop, gotLine and thread ends, all under mu
    StateMap state;
    SendQueue sets;
    std::map<std::string, SteadyTime> hold;
    std::optional<SteadyTime> lastRx;
    bool isAlive = false;
    bool narrow = false;
    std::string mode;
    std::string modeB;
    bool narrowB = false;
    long long tx = 0;  // as the radio reports it, or as last set
    Transmitter book;  // who keys, what was written, the time-out and the dead-man
    std::chrono::seconds txLimit{0};
    bool monitor = false;
    int gotLine = 0;  // pending line signals, at most kGotLineCap
    bool stop = false;
    bool closing = false;  // close() has begun: the writer ends, nothing more is queued out
    bool started = false;
    bool readerRunning = false;
    bool writerRunning = false;
    bool lostReported = false;  // `lost` is called once, by whichever thread sees the loss first
    std::thread::id readerId, writerId;
    size_t slowIdx = 0;
    long long errors = 0;

    std::thread readerThread, writerThread;
    // Lines someone waits for (Engine::request): the first line with the prefix fills `line`.
    struct Awaited {
        std::string prefix;
        std::optional<std::string> line;
    };
    std::vector<Awaited*> awaited;

    std::vector<std::thread> helpers;  // power-on sequences; joined by close()
    bool powerOnBusy = false;          // a power-on sequence is under way
    uint64_t pollCount = 0;            // the writer's poll counter

    static constexpr int kGotLineCap = 8;
    static constexpr size_t kReadBuf = 512;
    static constexpr size_t kMaxLine = 200;

    // Queues `cmd` and notes its keying commands in the book; false when loose pieces were
    // refused (IfRoom and the queue full).
    bool queue(const std::string& key, const std::string& cmd,
               SendQueue::Admit admit = SendQueue::Admit::Always, const Keyer& who = {});
    bool queueLocked(const std::string& key, const std::string& cmd, SendQueue::Admit admit,
                     const Keyer& who);
    // Queues what ends a transmission; its log line is written after the lock is released.
    std::string applyCut(std::optional<Transmitter::Cut> cut);
    Queued next();
    void handle(const std::string& line);
    void housekeeping();
    // The dead-man of the keyer of the current transmission; every writer turn.
    void checkKeyer();
    void release(uint64_t keyerId);
    void seen(uint64_t keyerId);
    // Judges liveness now and reports a change; the writer runs it on every turn, so a silent
    // radio is seen within one reply time-out of its window's end, not at the next tick.
    void checkAlive();
    std::optional<bool> livenessChange();  // under mu: the new liveness when it changed
    bool set(const std::string& key, const Json& value, const Keyer& who = {});
    bool act(const std::string& name, const Json& args, const Keyer& who = {});
    std::optional<std::string> request(const std::string& cmd, const std::string& prefix,
                                       std::chrono::milliseconds timeout, const Keyer& who);

    void start();
    void close();
    void reader();
    void writer();
    void powerOn();
    // Counts the calling thread (reader or writer) as ended, then calls `lost` unless it was
    // already called. Nothing of *this is touched afterwards: the owner may destroy the engine.
    void reportLost(bool& running, const std::string& error);
    // Sleep up to d; true when stop (or, for waitHalt, the start of close()) came meanwhile.
    bool waitStop(std::chrono::nanoseconds d);
    bool waitHalt(std::chrono::nanoseconds d);
};

}  // namespace tav

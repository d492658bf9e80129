#pragma once
// The virtual CAT port's service: one client program on a byte stream (platform's
// openVirtualPort), answered as the radio would answer, on a thread of its own. Queries come
// from the engine's state; settings and actions go through the engine like a page's; what the
// program does not know is put to the radio through the engine's queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cat/byte_stream.h"
#include "cat/transmitter.h"
#include "vcat/answers.h"

namespace tav {

class Engine;

namespace vcat {

// The longest wait for the radio's answer to a command passed on; the client waits as long.
inline constexpr auto kAskTimeout = std::chrono::milliseconds(1000);
// The least time between two commands passed on to the radio: a client that floods the port
// with them still leaves most of the line to the engine's polls (a command with no answer
// holds the line some 60 ms).
inline constexpr auto kPassSpacing = std::chrono::milliseconds(200);

struct PortHooks {
    std::function<void(const std::string& line)> logf;  // application log
    std::function<void()> clientLeft;                   // the client closed the port
};

class Port {
public:
    // The engine is looked up for every command, so a reconnect or the demonstration is
    // followed at once; without one every command is refused.
    using EngineFn = std::function<std::shared_ptr<Engine>()>;

    Port(std::unique_ptr<ByteStream> stream, EngineFn engine, PortHooks hooks);
    ~Port();  // stop()
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // False when no thread could be had (logged).
    bool start();
    // Ends the service: a transmission the client keyed is ended, the stream closed (the
    // link removed) and the thread waited for. Idempotent; not from the port's own thread.
    void stop();

    // A client has written since it last closed the port. Where closing cannot be seen
    // (a null-modem pair), true from the first command on.
    bool clientPresent() const { return present_.load(); }

private:
    void run();
    void serve(const std::string& cmd);
    // The client closed the port or went away: what it keyed is unkeyed.
    void clientGone();
    bool waitStop(std::chrono::milliseconds d);

    std::unique_ptr<ByteStream> stream_;
    const EngineFn engine_;
    const PortHooks hooks_;
    CommandSplitter splitter_;                          // the port's thread only
    const Keyer keyer_;                                 // the client, for what it keys
    std::chrono::steady_clock::time_point lastPass_{};  // the port's thread only
    std::atomic<bool> present_{false};

    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vcat
}  // namespace tav

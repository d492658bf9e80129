#pragma once
// A scripted radio on the master side of a pseudo-terminal. The program under test opens the
// slave side by name as if it were the radio's serial port.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cat/byte_stream.h"

namespace tav::test {

class PtyRadio {
public:
    // Returns the reply to one command (without its ";"), or the empty text for no answer.
    using Script = std::function<std::string(const std::string& cmd)>;

    explicit PtyRadio(Script script);
    ~PtyRadio();
    PtyRadio(const PtyRadio&) = delete;
    PtyRadio& operator=(const PtyRadio&) = delete;

    bool ok() const { return master_ != nullptr; }
    const std::string& slaveName() const { return slave_; }

    struct Received {
        std::string cmd;  // without ";"
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Received> received() const;
    std::vector<std::string> commands() const;
    // Waits until `pred` holds for the commands received so far, or the time-out passes.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                 std::chrono::milliseconds timeout) const;
    // Closes the near end: the program's reads fail as when a USB cable is pulled.
    void hangUp();
    // Off: the radio stops taking bytes (a stuck adapter), and the line fills up after a few KB.
    void setReading(bool on) { reading_ = on; }

private:
    void run();

    Script script_;
    std::unique_ptr<ByteStream> master_;
    std::string slave_;
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    std::vector<Received> got_;
    bool stop_ = false;
    std::atomic<bool> reading_{true};
    std::thread thread_;
};

}  // namespace tav::test

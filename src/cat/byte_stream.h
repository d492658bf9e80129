#pragma once
// The byte stream under a CAT engine: a serial port, a pseudo-terminal or the simulated radio.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

// A port that takes no byte for this long is stuck (a hung USB adapter, a radio that stopped
// reading): the write gives up with kWriteTimedOut.
inline constexpr auto kWriteTimeout = std::chrono::seconds(2);
inline constexpr const char kWriteTimedOut[] = "Serial port write timed out";

struct ReadResult {
    size_t n = 0;       // bytes placed in the buffer; 0 with no error means the read timed out
    std::string error;  // non-empty when the read failed (device gone, port closed)
    bool failed() const { return !error.empty(); }
};

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Blocks until at least one byte arrives or about 100 ms of silence pass.
    virtual ReadResult read(char* buf, size_t cap) = 0;
    // Writes all bytes in one call; returns an empty string on success, else the error text.
    // Must accept calls from several threads. Gives up with kWriteTimedOut when no byte is
    // taken for kWriteTimeout.
    virtual std::string write(std::string_view bytes) = 0;
    // Makes a write blocked at this moment give up at once; later writes are not affected.
    virtual void wakeWriter() {}
    // Releases a reader blocked in read(); reads and writes fail afterwards. Idempotent.
    virtual void close() = 0;
};

}  // namespace tav

#pragma once
// A ByteStream over a terminal descriptor (serial port or pseudo-terminal master): reads that
// wake on data, ~100 ms of silence, hang-up or close().
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cat/byte_stream.h"

namespace tav::platform {

class FdStream final : public ByteStream {
public:
    // Takes ownership of `fd`, which must be non-blocking.
    static std::unique_ptr<FdStream> wrap(int fd, std::string& error);
    FdStream(int fd, int wake, int writeWake) : fd_(fd), wake_(wake), writeWake_(writeWake) {}
    ~FdStream() override;

    ReadResult read(char* buf, size_t cap) override;
    std::string write(std::string_view bytes) override;
    void close() override;
    void wakeWriter() override;

private:
    bool enter();
    void leave();

    std::mutex mu_;  // fd_, closing_, users_, writeWakes_
    std::condition_variable idle_;
    std::mutex writeMu_;  // held across one whole write
    int fd_;
    int wake_;
    int writeWake_;
    uint64_t writeWakes_ = 0;  // wakeWriter() calls so far
    bool closing_ = false;
    int users_ = 0;
};

}  // namespace tav::platform

#pragma once
// The FT4222 USB-to-SPI bridge that carries the radio's spectrum: opens it as SPI master,
// drains its byte stream and cuts radio frames out of it.
#include <mutex>
#include <optional>
#include <string>

#include "scope/ft4222_api.h"
#include "scope/hw_source.h"
#include "scope/scope_frame.h"

namespace tav {

class Ft4222 final : public HwSource {
public:
    // `exeDir` is searched for the vendor libraries after the operator's path.
    explicit Ft4222(std::string exeDir);
    Ft4222(const Ft4222&) = delete;
    Ft4222& operator=(const Ft4222&) = delete;

    // The process-wide bridge. Never closed: the process's end releases the device.
    static Ft4222& instance();

    // One radio frame (4096 bytes) from the stream, reading at most 6 times for it.
    std::optional<Bytes> frame();

    std::optional<Bytes> readHWFrame() override;
    void hwReset() override;
    void setLibraryPath(const std::string& path) override;
    HwFault fault() override;

private:
    // All three run under mu_.
    bool ensure();
    void shut();
    std::optional<Bytes> extract();

    // Held across every read and reset: two readers of overlapping scope runs take turns.
    std::mutex mu_;
    void* handle_ = nullptr;
    bool open_ = false;
    Bytes buf_;
    std::optional<Ft4222Api> api_;  // bound once, on the first successful load
    std::string libPath_;
    HwFault fault_;
    const std::string exeDir_;
};

}  // namespace tav

/*
 * Reads the radio's spectrum frames through the FT4222 bridge, which it opens on demand. Under
 * mu_, frame has ensure load the library and open the device, then alternates between cutting a
 * frame from buf_ and reading more bytes into it. A failed read closes the device, so the next
 * call opens it again. readHWFrame converts the radio frame for the scope.
 */
#include "scope/ft4222.h"

#include "platform/paths.h"
#include "scope/radio_frame.h"

namespace tav {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

constexpr unsigned long kOpenByDescription = 2;
constexpr int kSpiSingleIo = 1;
constexpr int kClockDiv64 = 6;
constexpr int kCpolIdleHigh = 1;
constexpr int kCphaLeading = 0;
constexpr unsigned char kSlaveSelect0 = 1;
constexpr int kSysClock24MHz = 1;
constexpr int kReadRounds = 6;
// D2XX's FT_DEVICE_NOT_OPENED. On Linux the library lists a device whose USB node this user may
// not open and then reports this when opening it; on Windows it means another program has it.
constexpr FtStatus kDeviceNotOpened = 3;

}  // namespace

Ft4222::Ft4222(std::string dir) : exeDir_(std::move(dir)) {}

Ft4222& Ft4222::instance() {
    static Ft4222 bridge(platform::exeDir());
    return bridge;
}

void Ft4222::setLibraryPath(const std::string& path) {
    std::lock_guard lk(mu_);
    // Read by ensure only while no library is bound; once api_ is set, a new path changes nothing.
    libPath_ = path;
}

HwFault Ft4222::fault() {
    std::lock_guard lk(mu_);
    return fault_;
}

bool Ft4222::ensure() {
    if (open_) return true;
    // Cleared on each attempt to open, so fault describes the latest one.
    fault_ = {};
    if (!api_) {
        HwFault f{HwFault::kNoLibrary, {}, {}};
        api_ = loadFt4222Api(ftLibraryPlan(libPath_, exeDir_, kWindows), f.detail, &f.searched);
        if (!api_) {
            fault_ = std::move(f);
            return false;
        }
    }
    char description[] = "FT4222 A";
    void* h = nullptr;
    const FtStatus opened = api_->ftOpenEx(description, kOpenByDescription, &h);
    if (opened == kDeviceNotOpened && !kWindows)
        fault_ = {HwFault::kBridgeDenied, {}, "FT_OpenEx: FT_DEVICE_NOT_OPENED"};
    if (opened != 0 || !h) return false;
    api_->ftSetTimeouts(h, 100, 100);
    api_->ftSetLatencyTimer(h, 2);
    if (api_->fT4222SpiMasterInit(h, kSpiSingleIo, kClockDiv64, kCpolIdleHigh, kCphaLeading,
                                  kSlaveSelect0) != 0) {
        // open_ is still false here, so shut would return early and leave the handle open.
        api_->ftClose(h);
        return false;
    }
    api_->fT4222SetClock(h, kSysClock24MHz);
    handle_ = h;
    open_ = true;
    // Bytes left from before a close do not continue the new stream; kept, they could end up in a
    // frame mixed from both.
    buf_.clear();
    return true;
}

void Ft4222::shut() {
    if (!open_) return;
    api_->fT4222UnInitialize(handle_);
    api_->ftClose(handle_);
    handle_ = nullptr;
    open_ = false;
}

std::optional<Bytes> Ft4222::extract() {
    return cutRadioFrame(buf_);
}

std::optional<Bytes> Ft4222::frame() {
    std::lock_guard lk(mu_);
    if (!ensure()) return std::nullopt;
    unsigned char chunk[kRadioFrameSize];
    for (int round = 0; round < kReadRounds; ++round) {
        // Cutting comes before reading, so a frame already buffered costs no transfer. Bytes from
        // the sixth read stay in buf_ for the next call.
        if (auto f = extract()) return f;
        unsigned short got = 0;
        if (api_->fT4222SpiMasterSingleRead(handle_, chunk, sizeof chunk, &got, 0) != 0) {
            shut();
            return std::nullopt;
        }
        // The count is the library's; never trust it past the buffer.
        appendStream(buf_, chunk, got < sizeof chunk ? got : sizeof chunk);
    }
    return std::nullopt;
}

std::optional<Bytes> Ft4222::readHWFrame() {
    // frame takes mu_ itself and the mutex is not recursive, so it must not be held here.
    auto radio = frame();
    if (!radio) return std::nullopt;
    return scopeFrameFromRadio(*radio);
}

void Ft4222::hwReset() {
    std::lock_guard lk(mu_);
    shut();
}

}  // namespace tav

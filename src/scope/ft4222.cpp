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

}  // namespace

ft4222::ft4222(std::string dir) : exeDir(std::move(dir)) {}

ft4222& ft4222::instance() {
    static ft4222 bridge(platform::exeDir());
    return bridge;
}

void ft4222::setLibraryPath(const std::string& path) {
    std::lock_guard lk(mu);
    libPath = path;
}

bool ft4222::ensure() {
    if (open) return true;
    if (!api) {
        std::string why;  // nothing is reported from here; the reader's statistics tell
        api = loadFt4222Api(ftLibraryPlan(libPath, exeDir, kWindows), why);
        if (!api) return false;
    }
    char description[] = "FT4222 A";
    void* h = nullptr;
    if (api->FT_OpenEx(description, kOpenByDescription, &h) != 0 || !h) return false;
    api->FT_SetTimeouts(h, 100, 100);
    api->FT_SetLatencyTimer(h, 2);
    if (api->FT4222_SPIMaster_Init(h, kSpiSingleIo, kClockDiv64, kCpolIdleHigh, kCphaLeading,
                                   kSlaveSelect0) != 0) {
        api->FT_Close(h);
        return false;
    }
    api->FT4222_SetClock(h, kSysClock24MHz);
    handle = h;
    open = true;
    buf.clear();
    return true;
}

void ft4222::shut() {
    if (!open) return;
    api->FT4222_UnInitialize(handle);
    api->FT_Close(handle);
    handle = nullptr;
    open = false;
}

std::optional<Bytes> ft4222::extract() {
    return cutRadioFrame(buf);
}

std::optional<Bytes> ft4222::frame() {
    std::lock_guard lk(mu);
    if (!ensure()) return std::nullopt;
    unsigned char chunk[kRadioFrameSize];
    for (int round = 0; round < kReadRounds; ++round) {
        if (auto f = extract()) return f;
        unsigned short got = 0;
        if (api->FT4222_SPIMaster_SingleRead(handle, chunk, sizeof chunk, &got, 0) != 0) {
            shut();
            return std::nullopt;
        }
        // The count is the library's; never trust it past the buffer.
        appendStream(buf, chunk, got < sizeof chunk ? got : sizeof chunk);
    }
    return std::nullopt;
}

std::optional<Bytes> ft4222::readHWFrame() {
    auto radio = frame();
    if (!radio) return std::nullopt;
    return scopeFrameFromRadio(*radio);
}

void ft4222::hwReset() {
    std::lock_guard lk(mu);
    shut();
}

}  // namespace tav

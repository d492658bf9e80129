// Bytes read from the FT4222 in reads of varying size, cut into radio frames and turned into
// the page's scope frames. The first byte of the input sets the read size, up to the 4096
// bytes that one library read returns.
#include <cstddef>
#include <cstdint>

#include "scope/radio_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = 16 + data[0] * 16u;
    ++data;
    --size;
    tav::Bytes stream;
    size_t taken = 0;
    while (taken < size) {
        const size_t n = size - taken < chunk ? size - taken : chunk;
        tav::appendStream(stream, data + taken, n);
        taken += n;
        if (stream.size() > tav::kStreamCap) __builtin_trap();
        while (auto frame = tav::cutRadioFrame(stream)) {
            if (frame->size() != tav::kRadioFrameSize) __builtin_trap();
            tav::Bytes page = tav::scopeFrameFromRadio(*frame);
            if (page.empty()) __builtin_trap();
        }
    }
    return 0;
}

/*
 * Replaces the scope levels after a transmission with the last known noise floor. Frames shown
 * while receiving set the base mean and floor; the end of a transmission starts recovery, which
 * compares each new mean with that base.
 */
#include "scope/tx_recovery.h"

#include <algorithm>
#include <array>

namespace tav {

int meanLevel(const Bytes& frame) {
    long long sum = 0;
    for (std::size_t i = kLevelsOffset; i < frame.size(); ++i) sum += frame[i];
    return static_cast<int>(sum / static_cast<long long>(frame.size() - kLevelsOffset));
}

int floorLevel(const Bytes& frame) {
    std::array<int, 256> hist{};
    for (std::size_t i = kLevelsOffset; i < frame.size(); ++i) ++hist[frame[i]];
    long long need = (static_cast<long long>(frame.size()) * 20 - 560) / 100;
    long long seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += hist[v];
        if (seen >= need) return v;
    }
    return 255;
}

void TxRecovery::apply(Bytes& frame, bool txOn, SteadyTime now) {
    // meanLevel divides by the number of levels, so a frame without any must leave here.
    if (frame.size() <= kLevelsOffset) return;
    int m = meanLevel(frame);
    if (txOn) {
        prevTx = true;  // the transmitted signal is shown as the radio sees it
        return;
    }
    if (prevTx) {
        prevTx = false;
        recovering = true;
        recoverStart = now;
        stableCount = 0;
    }
    if (recovering) {
        // With a base of 50, a mean of 44 restarts the count and 45 adds to it.
        if (baseMoy <= 5 || m < baseMoy * 9 / 10)
            stableCount = 0;
        else
            ++stableCount;
        if (stableCount >= kStableFrames || now - recoverStart > kMaxRecovery) {
            recovering = false;
        } else {
            std::fill(frame.begin() + kLevelsOffset, frame.end(),
                      static_cast<std::uint8_t>(baseFloor));
            return;
        }
    }
    // Flattened frames never reach this, so the base stays the one from before the transmission.
    baseMoy = m;
    baseFloor = floorLevel(frame);
}

}  // namespace tav

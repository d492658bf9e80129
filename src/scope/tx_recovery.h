#pragma once
// Hides the receiver's recovery after a transmission: a flat noise floor goes out instead of
// the radio's spectrum until it is stable again.
#include <chrono>

#include "scope/scope_frame.h"
#include "util/clock.h"

namespace tav {

struct TxRecovery {
    static constexpr int kStableFrames = 6;
    static constexpr std::chrono::seconds kMaxRecovery{4};

    bool prevTx = false;
    bool recovering = false;
    SteadyTime recoverStart{};
    int stableCount = 0;
    int baseMoy = 0;    // mean level of the last frame shown as it came
    int baseFloor = 0;  // its 20th-percentile level

    // Applies the rule to `frame` (a scope frame, changed in place) taken at `now`.
    void apply(Bytes& frame, bool txOn, SteadyTime now);
};

// Integer mean of the bytes from the levels' offset to the end.
int meanLevel(const Bytes& frame);
// The smallest level v for which at least (size·20 − 560)/100 levels are ≤ v.
int floorLevel(const Bytes& frame);

}  // namespace tav

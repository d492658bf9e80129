#pragma once
// Waiting on what another thread or process does, without a fixed sleep.
#include <chrono>
#include <thread>

namespace tav::test {

// Polls `pred` until it holds, for up to `within` of real time (generous: a loaded machine).
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds within = std::chrono::seconds(8)) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

}  // namespace tav::test

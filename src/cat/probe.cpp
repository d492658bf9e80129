/*
 * Asks for the identity once, then gathers input until a complete answer or the deadline, which is
 * checked only between reads.
 */
#include "cat/probe.h"

#include <thread>

namespace tav {

std::string probe(ByteStream& port, std::chrono::milliseconds timeout, const Clock& clock) {
    // The leading ";" flushes whatever half command the radio may hold from an earlier speed.
    if (!port.write(";ID;").empty()) return {};
    const auto deadline = clock.now() + timeout;
    std::string got;
    char buf[64];
    while (clock.now() < deadline) {
        ReadResult r = port.read(buf, sizeof buf);
        if (r.n > 0) {
            got.append(buf, r.n);
            auto id = got.find("ID");
            if (id != std::string::npos) {
                // An answer may arrive split over reads, so the search runs over everything
                // gathered; "?;ID0650;" yields "0650".
                auto end = got.find(';', id + 2);
                if (end != std::string::npos) return got.substr(id + 2, end - id - 2);
            }
        } else if (r.failed()) {
            // Keeps a failing port from spinning until the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return {};
}

}  // namespace tav

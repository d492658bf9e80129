#pragma once
// Talking to a SimRadio in tests: one write, then everything it answered.
#include <string>
#include <string_view>

#include "sim/sim_radio.h"

namespace tav::test {

// Writes `commands` followed by "ID;" and returns the answers queued before "ID0650;", so a
// write that answers nothing returns at once instead of waiting for a read time-out.
inline std::string talk(SimRadio& radio, std::string_view commands) {
    const std::string marker = "ID0650;";
    if (!radio.write(std::string(commands) + ";ID;").empty()) return "<closed>";
    std::string got;
    char buf[256];
    for (int i = 0; i < 50 && !(got.size() >= marker.size() && got.ends_with(marker)); ++i) {
        ReadResult r = radio.read(buf, sizeof buf);
        if (r.failed()) return "<closed>";
        got.append(buf, r.n);
    }
    if (!got.ends_with(marker)) return "<no marker: " + got + ">";
    return got.substr(0, got.size() - marker.size());
}

}  // namespace tav::test

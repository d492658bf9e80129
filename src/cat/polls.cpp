/*
 * Chooses the next query, recognises queries and estimates line times. Nothing is remembered here:
 * the caller owns the poll counter and the slow index, and passes both in. While transmitting, the
 * slow index stays put, so the slow round resumes where it stopped.
 */
#include "cat/polls.h"

#include <algorithm>
#include <iterator>

#include "cat/settings.h"
#include "cat/tables.h"

namespace tav {

std::string_view choosePoll(uint64_t counter, long long tx, std::string_view mode,
                            size_t& slowIdx) {
    if (tx != 0) return kTxPolls[counter % kTxPolls.size()];
    switch (counter % 4) {
        case 1:
            return "SM0;";
        case 2:
            return "TX;";
        case 0:
            return "IF;";
        default:
            break;
    }
    std::string_view p = kSlowPolls[slowIdx % kSlowPolls.size()];
    // Outside voice modes the following entry is sent instead and both are used up: index 28 (MG;)
    // gives PR0; and moves on to 30.
    if (p == "MG;" && !isVoiceMode(mode)) {
        p = kSlowPolls[(slowIdx + 1) % kSlowPolls.size()];
        slowIdx += 2;
    } else {
        slowIdx += 1;
    }
    return p;
}

namespace {

// Queries besides those of kSettings.
constexpr std::string_view kQueries[] = {
    "AC",  "FA",  "FB",  "ID",  "IF",  "OI",    "ST",    "TX",       "VS",      "GT0", "IS0",
    "KM1", "KM2", "KM3", "KM4", "KM5", "MD0",   "NA0",   "NA1",      "RM3",     "RM4", "RM5",
    "RM6", "RM7", "SH0", "SH1", "SM0", "CF000", "CF001", "EX010114", "EX040202"};

std::chrono::nanoseconds lineTime(size_t bytes, int baud) {
    // Without a speed only the callers' fixed margins remain.
    if (baud <= 0) return {};
    double seconds = static_cast<double>(bytes) * 10.0 / static_cast<double>(baud);
    return std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
}

}  // namespace

bool isRead(std::string_view cmd) {
    if (!cmd.empty() && cmd.back() == ';') cmd.remove_suffix(1);
    if (cmd.size() == 6 && cmd.substr(0, 2) == "EX") return true;  // any menu read
    return std::ranges::find(kQueries, cmd) != std::end(kQueries) ||
           std::ranges::any_of(kSettings, [cmd](const Setting& s) { return s.prefix() == cmd; });
}

// A 3-byte query at 38400 baud gets 35 * 10 / 38400 s, about 9 ms, plus the 80 ms margin.
std::chrono::nanoseconds replyTimeout(size_t len, int baud) {
    return lineTime(len + 32, baud) + std::chrono::milliseconds(80);
}

std::chrono::nanoseconds writePause(size_t len, int baud) {
    return lineTime(len + 2, baud) + std::chrono::milliseconds(40);
}

}  // namespace tav

#pragma once
// What the engine asks the radio when nothing is queued, which commands are queries, and how
// long the line is given for each command.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav {

// While transmitting, by poll counter modulo 6.
inline constexpr std::array<std::string_view, 6> kTxPolls{"RM5;", "RM6;", "RM4;",
                                                          "RM3;", "RM7;", "TX;"};

// One of these every fourth poll in receive; a full turn takes 184 polls.
inline constexpr std::array<std::string_view, 46> kSlowPolls{
    "KM1;",  "KM2;",  "KM3;",  "KM4;",  "KM5;",   "OI;",   "VS;",  "SH0;", "NA0;",  "IS0;",
    "AG0;",  "RG0;",  "SQ0;",  "NB0;",  "NL0;",   "NR0;",  "RL0;", "BC0;", "BP00;", "BP01;",
    "CO00;", "CO01;", "CO02;", "CO03;", "PA0;",   "RA0;",  "GT0;", "PC;",  "MG;",   "PR0;",
    "PL;",   "VX;",   "VG;",   "VD;",   "ML0;",   "ML1;",  "AC;",  "KS;",  "KP;",   "BI;",
    "SD;",   "KR;",   "LK;",   "ST;",   "CF000;", "CF001;"};

// The poll for this turn. `counter` is the writer's poll count (first poll = 1); `slowIdx`
// advances when a slow entry is taken. The microphone gain is read only in voice modes.
std::string_view choosePoll(uint64_t counter, long long tx, std::string_view mode, size_t& slowIdx);

// True when the command (one trailing ";" allowed) is one of the engine's own queries.
bool isRead(std::string_view cmd);

// Longest wait for the answer to a query of `len` bytes, and the pause after a write.
std::chrono::nanoseconds replyTimeout(size_t len, int baud);
std::chrono::nanoseconds writePause(size_t len, int baud);

}  // namespace tav

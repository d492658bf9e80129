#pragma once
// How the simulated FT-710 answers one CAT command: the rule table and the meter readings.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim/sim_model.h"

namespace tav::sim {

// Interprets one command, without its ";". `seconds` is the time since the radio was created
// (the S-meter swings with it). Returns the answer without its ";", or nothing for a command
// that the radio takes silently. An unknown command answers "?".
std::optional<std::string> command(SimModel& m, std::string_view cmd, double seconds,
                                   std::mt19937_64& rng);

// The body shared by the "IF" and "OI" answers; the mode character lands at position 21.
std::string info(const SimModel& m, int64_t freq, std::string_view mode);

}  // namespace tav::sim

#pragma once
// Reply decoding: one line from the radio (no ";", no surrounding spaces) into state entries.
// Pure: the engine passes the VFO modes and narrow flags it last knew.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cat/state.h"
#include "cat/tables.h"

namespace tav {

struct VfoView {
    std::string mode;  // VFO A
    bool narrow = false;
    std::string modeB;
    bool narrowB = false;
};

// Decimal integer with optional sign, surrounding spaces allowed.
std::optional<long long> parseInt(std::string_view s);

// Piecewise-linear reading of a calibration table (at least one point, raw increasing).
double interp(std::span<const CalPoint> points, double x);

// Width index shown for a width code; code 0 (the radio's default) becomes the mode's default.
int widthCode(int code, std::string_view mode, bool narrow);
int widthCodeB(int code, std::string_view modeB, bool narrowB);

// Stores the body as an integer under key, or nothing when it is not a number.
void setNum(StateMap& entries, const std::string& key, std::string_view body);

// At most two entries; empty when the line is not a known reply or its body is malformed.
StateMap decodeReply(std::string_view line, const VfoView& vfo);

// The command letters (and selector digits) of the rule that would decode `line`: the query
// that the line answers. Nothing when decodeReply would not take the line.
std::optional<std::string_view> replyPrefix(std::string_view line);

}  // namespace tav

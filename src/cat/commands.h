#pragma once
// Settings and actions turned into CAT command text. Pure: the engine supplies what it knows
// of the radio (SetContext) and applies the side effects named by SetEffect.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cat/settings.h"
#include "cat/state.h"

namespace tav {

// Reals round half away from zero, booleans are 1/0, texts are parsed (0 when not a number).
long long intOf(const Json& v);
// Non-zero numbers (NaN included) and true are on; texts and everything else are off.
bool boolOf(const Json& v);
// What the CW message memory accepts: trimmed, upper case, printable ASCII without ";", 50 max.
std::string cwText(const std::string& text);

// "m" followed by exactly four digits: a radio menu item.
bool isMenuKey(std::string_view key);

struct SetContext {
    bool ssbLike = false;   // VFO A in LSB or USB
    bool ssbLikeB = false;  // VFO B in LSB or USB
    bool clarRx = false;    // current clarifier flags, for the one command that sets both
    bool clarTx = false;
};

struct SetCommand {
    std::string cmd;
    SetEffect effect = SetEffect::None;
    // The value the command carries, as the state stores it: clamped to the row's range and
    // rounded to the radio's step where the row says so, else the value as given.
    Json stored;
};

// Nothing for an unknown key or a mode name the radio does not have.
std::optional<SetCommand> encodeSet(const std::string& key, const Json& value,
                                    const SetContext& ctx);

// Every key encodeSet() takes: the special rows, then kSettings (menu keys "mNNNN" aside).
std::vector<std::string_view> settableKeys();
// {"key": [lo, hi]} for every numeric setting, in the units a page sends.
Json settingRanges();

struct ActCommand {
    std::string cmd;       // may be empty: nothing to send
    bool powerOn = false;  // written straight to the port by a helper thread instead
};

// What follows "IF" or "OI" in the radio's answer: memory channel, frequency, clarifier offset
// and flags, mode character, then the memory, tone and shift fields at their defaults.
std::string vfoInfoBody(long long freq, long long clar, bool clarRx, bool clarTx, char mode);

// Nothing for an unknown action (or a band label that is not in the table).
std::optional<ActCommand> encodeAct(const std::string& name, const Json& args);

}  // namespace tav

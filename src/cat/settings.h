#pragma once
// The radio's plain settings, one row each: one command that both sets and answers the value,
// a number or an on/off flag. The set rows, the reply rules, the queries and the simulated
// radio's generic commands are made from this table; the slow polls list the same queries in
// their own order (tests/sim/tables_agree_test.cpp checks both). Settings that need more than
// one row can say (modes, widths, shift, the VFO line, clarifier, menus, frequencies) keep their
// own rows beside it.
#include <array>
#include <string_view>

namespace tav {

// What Set must do besides storing the value, holding the key and queueing the command.
enum class SetEffect { None, ModeA, ModeB, ModeSet, Narrow, Tx, Mic, Menu };

enum class ReplyKind { Number, Flag };

struct Setting {
    std::string_view key;  // the state's and the page's name
    // The set command for a value in the radio's units (flags: 1 or 0). What comes before the
    // "%" is the command letters and selector digits: the query is those and ";", and the
    // radio answers in the same form as the set command.
    const char* fmt;
    long long lo = 0;  // the value as a page or rigctl gives it (Hz, ms, levels); flags 0, 0
    long long hi = 0;
    std::string_view simBody;  // what the simulated radio answers when new
    ReplyKind reply = ReplyKind::Number;
    std::string_view on{};  // flags: the body that means on
    long long mul = 1;      // numbers: value = body x mul + add
    long long add = 0;
    long long step = 1;  // numbers: the radio takes only multiples of step, in its units
    SetEffect effect = SetEffect::None;

    constexpr std::string_view prefix() const {
        std::string_view f(fmt);
        return f.substr(0, f.find('%'));
    }
};

// In the order of the slow polls.
inline constexpr std::array kSettings = std::to_array<Setting>({
    {"af", "AG0%03lld;", 0, 255, "120"},
    {"rf", "RG0%03lld;", 0, 255, "030"},
    {"sql", "SQ0%03lld;", 0, 100, "000"},
    {"nb", "NB0%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"nbLevel", "NL0%03lld;", 0, 10, "005"},
    {"dnr", "NR0%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"dnrLevel", "RL0%02lld;", 1, 15, "08"},
    {"dnf", "BC0%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"notch", "BP00%03d;", 0, 0, "000", ReplyKind::Flag, "001"},
    {"notchFreq", "BP01%03lld;", 10, 3200, "100", ReplyKind::Number, "", 10},
    {"contour", "CO00%04d;", 0, 0, "0000", ReplyKind::Flag, "0001"},
    {"contourFreq", "CO01%04lld;", 10, 3200, "1000"},
    {"apf", "CO02%04d;", 0, 0, "0000", ReplyKind::Flag, "0001"},
    {"apfFreq", "CO03%04lld;", -250, 250, "0025", ReplyKind::Number, "", 10, -250},
    {"preamp", "PA0%lld;", 0, 2, "1"},
    {"att", "RA0%lld;", 0, 3, "0"},
    {"power", "PC%03lld;", 5, 100, "050"},
    {"mic", "MG%03lld;", 0, 100, "050", ReplyKind::Number, "", 1, 0, 1, SetEffect::Mic},
    {"proc", "PR0%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"procLevel", "PL%03lld;", 1, 100, "050"},
    {"vox", "VX%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"voxGain", "VG%03lld;", 0, 100, "050"},
    {"voxDelay", "VD%04lld;", 30, 3000, "0500", ReplyKind::Number, "", 1, 0, 10},
    {"monitor", "ML0%03d;", 0, 0, "000", ReplyKind::Flag, "001"},
    {"monLevel", "ML1%03lld;", 0, 100, "050"},
    {"keySpeed", "KS%03lld;", 4, 60, "022"},
    {"keyPitch", "KP%02lld;", 300, 1050, "30", ReplyKind::Number, "", 10, 300},
    {"breakIn", "BI%d;", 0, 0, "0", ReplyKind::Flag, "1"},
    {"bkDelay", "SD%04lld;", 30, 3000, "0200"},
    {"keyer", "KR%d;", 0, 0, "1", ReplyKind::Flag, "1"},
    {"lock", "LK%d;", 0, 0, "0", ReplyKind::Flag, "1"},
});

}  // namespace tav

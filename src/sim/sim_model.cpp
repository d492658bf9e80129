/*
 * Builds the simulator's starting memory: command values in v, menu values in ex.
 */
#include "sim/sim_model.h"

namespace tav {

SimModel initialSimModel() {
    SimModel m;
    m.v = {
        {"MD0", "1"},
        {"SH0", "014"},
        {"NA0", "0"},
        {"IS0", "0+0000"},
        {"GT0", "4"},
        {"TX", "0"},
        {"ST", "0"},
        {"MD1", "1"},
        {"SH1", "014"},
        {"NA1", "0"},
        {"AC", "000"},
        {"VS", "0"},
        {"CF000", "00000"},  // clarifier on in receive, in transmit, then "000"
        {"KM1", "CQ CQ DE F1XXX"},
        {"KM2", ""},
        {"KM3", ""},
        {"KM4", ""},
        {"KM5", ""},
    };
    // Runs after the literal list, so a setting with the same key replaces its value; each
    // kSettings prefix gets an entry the generic commands can answer.
    for (const Setting& s : kSettings) m.v[std::string(s.prefix())] = std::string(s.simBody);
    m.ex = {{"0506", "3"},  {"0401", "2"}, {"1601", "100"},
            {"0201", "08"}, {"0519", "3"}, {"0707", "2"}};
    return m;
}

}  // namespace tav

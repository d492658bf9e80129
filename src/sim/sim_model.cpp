#include "sim/sim_model.h"

namespace tav {

const std::array<std::string_view, 41> kGenericKeys = {
    "VS",  "BP00", "BP01", "CO00",  "CO01", "CO02", "CO03", "MD0", "SH0", "NA0", "IS0",
    "AG0", "RG0",  "SQ0",  "NB0",   "NL0",  "NR0",  "RL0",  "BC0", "PA0", "RA0", "GT0",
    "PR0", "ML0",  "ML1",  "CF000", "PC",   "MG",   "PL",   "VX",  "VG",  "VD",  "AC",
    "KS",  "KP",   "BI",   "SD",    "KR",   "LK",   "ST",   "TX",
};

SimModel initialSimModel() {
    SimModel m;
    m.v = {
        {"MD0", "1"},       {"SH0", "014"},
        {"NA0", "0"},       {"IS0", "0+0000"},
        {"AG0", "120"},     {"RG0", "030"},
        {"SQ0", "000"},     {"NB0", "0"},
        {"NL0", "005"},     {"NR0", "0"},
        {"RL0", "08"},      {"BC0", "0"},
        {"BP00", "000"},    {"TX", "0"},
        {"BP01", "100"},    {"CO00", "0000"},
        {"CO01", "1000"},   {"CO02", "0000"},
        {"CO03", "0025"},   {"PA0", "1"},
        {"RA0", "0"},       {"GT0", "4"},
        {"PC", "050"},      {"MG", "050"},
        {"PR0", "0"},       {"LK", "0"},
        {"ST", "0"},        {"MDB", "1"},
        {"PL", "050"},      {"VX", "0"},
        {"VG", "050"},      {"VD", "0500"},
        {"ML0", "000"},     {"ML1", "050"},
        {"AC", "000"},      {"KS", "022"},
        {"KP", "30"},       {"BI", "0"},
        {"SD", "0200"},     {"KR", "1"},
        {"CF000", "00000"},  // clarifier on in receive, in transmit, then "000"
        {"VS", "0"},        {"KM1", "CQ CQ DE F1XXX"},
        {"KM2", ""},        {"KM3", ""},
        {"KM4", ""},        {"KM5", ""},
    };
    m.ex = {{"0506", "3"},  {"0401", "2"}, {"1601", "100"},
            {"0201", "08"}, {"0519", "3"}, {"0707", "2"}};
    return m;
}

}  // namespace tav

// The simulated radio's answers to each command, as the engine's decoder reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sim/sim_model.h"
#include "sim_test_util.h"
#include "util/clock.h"
#include "support/fake_clock.h"

namespace tav {
namespace {

using test::talk;

struct Case {
    const char* commands;  // written in one call
    const char* answers;   // everything answered, in order
};

// Each case runs on a fresh radio: 3645000 Hz LSB on A, 3700000 Hz LSB on B, receiving, 50 W.
const Case kCases[] = {
    // identity, auto-information
    {"ID;", "ID0650;"},
    {"AI0;AI1;", ""},
    {"AI2;AI;", "?;?;"},
    // frequencies
    {"FA;FB;", "FA003645000;FB003700000;"},
    {"FA014074000;FA;", "FA014074000;"},
    {"FB7074000;FB;", "FB007074000;"},
    {"FA14.074;FAabc;FA;FB;FB;", "FA003645000;FB003700000;FB003700000;"},
    {"FA+14074000;FA;", "FA014074000;"},
    // a frequency the nine-digit answers cannot hold is refused
    {"FA-5;FA1000000000;FA99999999999999999999;FA;", "FA003645000;"},
    {"FA999999999;FA;", "FA999999999;"},
    // the IF / OI body
    {"IF;", "IF001003645000+000000100000;"},
    {"OI;", "OI001003700000+000000100000;"},
    {"MD02;IF;OI;", "IF001003645000+000000200000;OI001003700000+000000100000;"},
    // clarifier
    {"RU0100;RU0100;IF;", "IF001003645000+020000100000;"},
    {"RU0100;RU0100;RD0300;IF;", "IF001003645000-010000100000;"},
    {"RU0500;RC;IF;", "IF001003645000+000000100000;"},
    {"RU;RUxx;RD1.5;IF;", "IF001003645000+000000100000;"},
    {"RU-0100;IF;", "IF001003645000-010000100000;"},
    {"RU12000;IF;", "IF001003645000+999900100000;"},
    {"RD9223372036854775807;RD9223372036854775807;IF;", "IF001003645000-999900100000;"},
    {"CF00010000;IF;", "IF001003645000+000010100000;"},
    {"CF00011000;CF000;IF;", "CF00011000;IF001003645000+000011100000;"},
    {"CF001-0120;CF001;IF;", "CF001-0120;IF001003645000-012000100000;"},
    {"CF001+99999;CF001;CF001x;CF001;", "CF001+9999;CF001+9999;"},
    {"RU0100;CF001;", "CF001+0100;"},
    // VFO copies and swap
    {"MD02;SV;IF;OI;", "IF001003700000+000000100000;OI001003645000+000000200000;"},
    {"FA014074000;MD02;AB;OI;", "OI001014074000+000000200000;"},
    {"FB007074000;MD03;BA;IF;", "IF001007074000+000000100000;"},
    // the copies and the swap carry the filter width and narrow flag with the mode
    {"SH0010;NA01;AB;SH1;NA1;", "SH1010;NA11;"},
    {"MD1C;SH1005;SV;MD0;SH0;SH1;", "MD0C;SH0005;SH1014;"},
    // VFO B's own mode, filter and narrow flag, as the engine sets and reads them
    {"MD1C;SH1017;NA11;MD1;SH1;NA1;OI;", "MD1C;SH1017;NA11;OI001003700000+000000C00000;"},
    // S-meter and transmit meters
    {"TX1;SM0;", "SM0000;"},
    {"RM3;RM4;RM5;RM6;RM7;", "RM3000;RM4000;RM5000;RM6000;RM7000;"},
    {"TX1;RM3;RM5;RM6;RM7;RM1;RM9;", "RM3040;RM5171;RM6030;RM7100;RM1000;RM9000;"},
    {"TX1;PC100;RM5;RM7;", "RM5243;RM7150;"},
    {"TX1;PC005;RM5;RM7;", "RM5054;RM7055;"},
    {"TX2;RM6;", "RM6030;"},
    {"TX1;TX0;RM6;", "RM6000;"},
    {"TX1;PCxyz;RM5;RM7;", "RM5000;RM7050;"},
    // meters stay within the radio's 0..255 scale whatever power text was written
    {"TX1;PC-50;RM5;RM7;", "RM5000;RM7050;"},
    {"TX1;PC99999999999999;RM5;RM7;", "RM5255;RM7255;"},
    {"RM;RM55;", "?;?;"},
    // band select
    {"BS05;IF;", "IF001014070000+000000200000;"},
    {"MD02;BS01;IF;", "IF001003570000+000000100000;"},
    {"BS11;IF;", "IF001000100000+000000100000;"},
    {"BS12;IF;", "IF001000592000+000000100000;"},
    {"BS;IF;", "IF001001870000+000000100000;"},
    {"BSx;FA;", "FA001870000;"},
    {"BS10;IF;", "IF001050070000+000000200000;"},
    {"BS02;FA;", "FA003645000;"},
    // band up / down
    {"BU0;FA;", "FA007070000;"},
    {"BU0;BD0;FA;", "FA003570000;"},
    {"FA050100000;BU0;FA;", "FA001870000;"},
    {"FA001900000;BD0;FA;", "FA050070000;"},
    {"FA000600000;BU0;FA;", "FA003570000;"},
    {"FA000600000;BD0;FA;", "FA050070000;"},
    {"FA014350000;BU0;FA;", "FA018138000;"},  // band edges count as inside
    {"MD02;BU0;IF;", "IF001007070000+000000200000;"},
    {"BU1;BD;", "?;?;"},
    // taken silently
    {"KY01;KY00;PB01;PS0;PS1;ZI;MX1;", ""},
    {"ZI1;", "?;"},
    // CW memories
    {"KM1;", "KM1CQ CQ DE F1XXX;"},
    {"KM2;KM6;", "KM2;KM6;"},
    {"KM3TEST DE F4ABC;KM3;", "KM3TEST DE F4ABC;"},
    {"KM;", ""},
    // menus
    {"EX0506;EX0707;", "EX05063;EX07072;"},
    {"EX0999;", "EX0999000;"},
    {"EX0303011;EX0303;", "EX0303011;"},
    {"EX010114;", ""},
    {"EX010114;EX0101;", "EX010114;"},
    {"EX;EX0;EX050;", ""},
    // command families
    {"PC;", "PC050;"},
    {"PC100;PC;", "PC100;"},
    {"SH0;NA0;IS0;", "SH0014;NA00;IS00+0000;"},
    {"SH0010;SH0;", "SH0010;"},
    // the clarifier's flags and offset are two reads of their own, as the engine polls them
    {"CF000;", "CF00000000;"},
    {"CF000;CF001;CF0;", "CF00000000;CF001+0000;?;"},
    {"AC002;AC;", "AC001;"},
    {"AC003;AC;", "AC003;"},
    {"AC000;AC;", "AC000;"},
    {"VS1;VS;IF;", "VS1;IF001003645000+000000100000;"},
    {"TX1;TX;", "TX1;"},
    // what the radio refuses: unknown commands, a mode with no VFO, the clock
    {"XY;", "?;"},
    {"MD;MDB;", "?;?;"},
    {"DT020240101;DT1120000;", "?;?;"},
    // cutting and trimming
    {" FA ; ;FB;", "FA003645000;FB003700000;"},
    {"FA;\r\nFB", "FA003645000;FB003700000;"},
    {";;;", ""},
};

TEST(SimCommands, AnswersAsTheRadio) {
    for (const Case& c : kCases) {
        SimRadio radio;
        EXPECT_EQ(talk(radio, c.commands), c.answers) << "commands: " << c.commands;
    }
}

// Every command family answers its value from creation.
TEST(SimCommands, InitialValuesOfEachFamily) {
    const std::pair<const char*, const char*> initial[] = {
        {"VS", "0"},      {"BP00", "000"},  {"BP01", "100"}, {"CO00", "0000"},   {"CO01", "1000"},
        {"CO02", "0000"}, {"CO03", "0025"}, {"MD0", "1"},    {"SH0", "014"},     {"NA0", "0"},
        {"MD1", "1"},     {"SH1", "014"},   {"NA1", "0"},    {"IS0", "0+0000"},  {"AG0", "120"},
        {"RG0", "030"},   {"SQ0", "000"},   {"NB0", "0"},    {"NL0", "005"},     {"NR0", "0"},
        {"RL0", "08"},    {"BC0", "0"},     {"PA0", "1"},    {"RA0", "0"},       {"GT0", "4"},
        {"PR0", "0"},     {"ML0", "000"},   {"ML1", "050"},  {"CF000", "00000"}, {"PC", "050"},
        {"MG", "050"},    {"PL", "050"},    {"VX", "0"},     {"VG", "050"},      {"VD", "0500"},
        {"AC", "000"},    {"KS", "022"},    {"KP", "30"},    {"BI", "0"},        {"SD", "0200"},
        {"KR", "1"},      {"LK", "0"},      {"ST", "0"},     {"TX", "0"},
    };
    ASSERT_EQ(std::size(initial), kGenericKeys.size());
    SimRadio radio;
    for (auto [key, value] : initial) {
        EXPECT_EQ(talk(radio, std::string(key) + ";"), std::string(key) + value + ";");
    }
    // Settings of one family leave the others alone.
    for (auto [key, value] : initial) {
        if (std::string_view(key) == "TX") continue;  // transmit would silence the S-meter
        talk(radio, std::string(key) + "9;");
    }
    EXPECT_EQ(talk(radio, "KS;PC;SD;"), "KS9;PC9;SD9;");
    EXPECT_EQ(talk(radio, "FA;MDB;"), "FA003645000;?;");
}

TEST(SimCommands, CommandCutAcrossTwoWritesIsTwoCommands) {
    SimRadio radio;
    EXPECT_EQ(radio.write("F"), "");
    EXPECT_EQ(talk(radio, "A;"), "?;?;");
}

TEST(SimCommands, FreshRadiosShareNothing) {
    SimRadio first;
    talk(first, "FA014074000;MD02;TX1;EX0506;EX05069;");
    SimRadio second;
    EXPECT_EQ(talk(second, "IF;TX;EX0506;"), "IF001003645000+000000100000;TX0;EX05063;");
}

// Raw reading of "SM0xxx;".
int sMeterOf(const std::string& answer) {
    EXPECT_EQ(answer.size(), 7u) << answer;
    EXPECT_TRUE(answer.starts_with("SM0")) << answer;
    return std::stoi(answer.substr(3, 3));
}

TEST(SimMeters, SMeterSwingsWithTimeWithinItsNoise) {
    constexpr double kPi = std::numbers::pi;
    struct Point {
        double seconds;
        int low, high;  // 70 + 40 sin(0.7 t) + [0, 25)
    };
    const Point points[] = {
        {0.0, 70, 94},
        {kPi / 2 / 0.7, 110, 134},
        {kPi / 0.7, 70, 94},
        {3 * kPi / 2 / 0.7, 30, 54},
    };
    for (const Point& p : points) {
        FakeClock clock;
        SimRadio radio(clock, 7);
        clock.advance(std::chrono::nanoseconds(static_cast<long long>(p.seconds * 1e9)));
        int low = 999, high = -1;
        for (int i = 0; i < 200; ++i) {
            const int value = sMeterOf(talk(radio, "SM0;"));
            low = std::min(low, value);
            high = std::max(high, value);
        }
        EXPECT_GE(low, p.low) << "t=" << p.seconds;
        EXPECT_LE(high, p.high) << "t=" << p.seconds;
        EXPECT_LT(low, high) << "no noise at t=" << p.seconds;
    }
}

TEST(SimMeters, AlcReadsNoisyWhileTransmitting) {
    SimRadio radio;
    talk(radio, "TX1;");
    int low = 999, high = -1;
    for (int i = 0; i < 300; ++i) {
        const std::string answer = talk(radio, "RM4;");
        ASSERT_EQ(answer.size(), 7u) << answer;
        const int value = std::stoi(answer.substr(3, 3));
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_GE(low, 60);
    EXPECT_LE(high, 99);
    EXPECT_LT(low, high);
}

}  // namespace
}  // namespace tav

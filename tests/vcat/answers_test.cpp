// The virtual port's answers: a client's command with the engine's state into a reply, a
// setting, an action or a question for the radio; and the cutting of the client's bytes.
#include <gtest/gtest.h>

#include "vcat/answers.h"

namespace tav::vcat {
namespace {

using J = Json;
using Sets = std::vector<std::pair<std::string, Json>>;

// VFO A on 20 m in USB, VFO B on 40 m in LSB, receiving, as the engine's polls leave it.
StateMap radio() {
    return {{"freqA", 14074000},  {"freqB", 7074000},  {"modeA", "USB"},   {"modeB", "LSB"},
            {"vfo", 0},           {"tx", 0},           {"split", false},   {"widthIdx", 14},
            {"narrow", false},    {"af", 120},         {"power", 50},      {"keyPitch", 600},
            {"shift", 0},         {"clarRx", false},   {"clarTx", false},  {"clarOffset", 0},
            {"sDb", 0.0},         {"radioId", "0800"}, {"m0301", "5"},     {"agc", 4},
            {"sql", 0},           {"notchFreq", 1000}, {"monitor", false}, {"tuner", false},
            {"cwMem1", "CQ TEST"}};
}

struct Case {
    const char* cmd;
    Route route = Route::Local;
    std::string reply{};
    Sets sets{};
    std::string act{};
    Json actArgs = Json::object();
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.cmd << '"';
}

class Answers : public ::testing::TestWithParam<Case> {};

TEST_P(Answers, FromTheRadiosState) {
    const Case& c = GetParam();
    Answer a = answer(c.cmd, radio());
    EXPECT_EQ(a.route, c.route);
    EXPECT_EQ(a.reply, c.reply);
    EXPECT_EQ(a.sets, c.sets);
    EXPECT_EQ(a.act, c.act);
    EXPECT_EQ(a.actArgs, c.actArgs);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, Answers,
    ::testing::Values(Case{"FA", Route::Local, "FA014074000;"},
                      Case{"FB", Route::Local, "FB007074000;"}, Case{"MD0", Route::Local, "MD02;"},
                      Case{"MD1", Route::Local, "MD11;"}, Case{"TX", Route::Local, "TX0;"},
                      Case{"ST", Route::Local, "ST0;"}, Case{"FT", Route::Local, "FT0;"},
                      Case{"VS", Route::Local, "VS0;"}, Case{"SH0", Route::Local, "SH0014;"},
                      Case{"AG0", Route::Local, "AG0120;"}, Case{"PC", Route::Local, "PC050;"},
                      Case{"KP", Route::Local, "KP30;"}, Case{"IS0", Route::Local, "IS00+0000;"},
                      Case{"GT0", Route::Local, "GT04;"}, Case{"BP01", Route::Local, "BP01100;"},
                      Case{"ML0", Route::Local, "ML0000;"}, Case{"AC", Route::Local, "AC000;"},
                      Case{"IF", Route::Local, "IF001014074000+000000200000;"},
                      Case{"OI", Route::Local, "OI001007074000+000000100000;"},
                      Case{"SM0", Route::Local, "SM0130;"}, Case{"ID", Route::Local, "ID0800;"},
                      Case{"AI", Route::Local, "AI0;"}, Case{"PS", Route::Local, "PS1;"},
                      Case{"EX0301", Route::Local, "EX03015;"}));

INSTANTIATE_TEST_SUITE_P(
    Settings, Answers,
    ::testing::Values(
        Case{"FA007000000", Route::Local, "", {{"freqA", J(7000000)}}},
        Case{"FB014074000", Route::Local, "", {{"freqB", J(14074000)}}},
        Case{"TX1", Route::Local, "", {{"tx", J(1)}}},
        Case{"TX0", Route::Local, "", {{"tx", J(0)}}},
        Case{"MD03", Route::Local, "", {{"modeA", J("CW-U")}}},
        Case{"MD12", Route::Local, "", {{"modeB", J("USB")}}},
        Case{"FT1", Route::Local, "", {{"split", J(true)}}},
        Case{"ST0", Route::Local, "", {{"split", J(false)}}},
        Case{"VS1", Route::Local, "", {{"vfo", J(1)}}},
        Case{"SH016", Route::Local, "", {{"widthIdx", J(16)}}},
        Case{"SH0016", Route::Local, "", {{"widthIdx", J(16)}}},
        Case{"AG0200", Route::Local, "", {{"af", J(200)}}},
        Case{"EX03013", Route::Local, "", {{"m0301", J("3")}}},
        Case{"CF00010000", Route::Local, "", {{"clarRx", J(true)}, {"clarTx", J(false)}}},
        // the engine keeps the radio silent whatever the client asks
        Case{"AI1", Route::Local, ""}));

INSTANTIATE_TEST_SUITE_P(
    Actions, Answers,
    ::testing::Values(Case{"BS03", Route::Local, "", {}, "band", {{"c", "40"}}},
                      Case{"SV", Route::Local, "", {}, "swap"},
                      Case{"AB", Route::Local, "", {}, "aToB"},
                      Case{"BU0", Route::Local, "", {}, "bandUp"},
                      Case{"PS0", Route::Local, "", {}, "powerOff"},
                      Case{"PS1", Route::Local, "", {}, "powerOn"}));

INSTANTIATE_TEST_SUITE_P(
    ToTheRadio, Answers,
    ::testing::Values(Case{"EX0999", Route::Ask},  // a menu not read yet
                      Case{"RM5", Route::Ask},     // a query the state does not hold
                      Case{"KM1", Route::Ask},     // held, but no setting writes it back
                      Case{"QQ", Route::Ask},      // unknown and bare: taken for a query
                      Case{"MX1", Route::Send},    // keying is never a question
                      Case{"MX0", Route::Send}, Case{"KY CQ TEST", Route::Send},
                      Case{"KM1CQ DE F1XXX", Route::Send}));

INSTANTIATE_TEST_SUITE_P(
    Refused, Answers,
    ::testing::Values(Case{"", Route::Local, "?;"}, Case{"fa", Route::Local, "?;"},
                      Case{"1A", Route::Local, "?;"}, Case{"F", Route::Local, "?;"},
                      Case{"BS99", Route::Local, "?;"}, Case{"FT5", Route::Local, "?;"},
                      Case{"PS7", Route::Local, "?;"}, Case{"SH0xx", Route::Local, "?;"}));

// Before the engine has read a value, its query goes to the radio rather than being guessed.
TEST(AnswersWithoutState, QueriesGoToTheRadio) {
    for (const char* q : {"FA", "MD0", "IF", "OI", "SM0", "ID", "EX0301", "TX"})
        EXPECT_EQ(answer(q, {}).route, Route::Ask) << q;
}

// The S-meter reading is the calibration read backwards, clamped at both ends.
TEST(AnswersSMeter, LevelsBackToReadings) {
    const std::pair<double, const char*> cases[] = {{-54.0, "SM0000;"},
                                                    {-80.0, "SM0000;"},
                                                    {5.0, "SM0140;"},
                                                    {60.0, "SM0255;"},
                                                    {99.0, "SM0255;"}};
    for (auto [db, want] : cases) {
        StateMap st{{"sDb", db}};
        EXPECT_EQ(answer("SM0", st).reply, want) << db;
    }
}

struct SplitCase {
    const char* name;
    std::vector<std::string> reads{};
    std::vector<std::string> commands{};
};

TEST(CommandSplitter, CutsReadsIntoCommands) {
    const std::string tooLong(CommandSplitter::kMaxCommand + 1, 'A');
    const SplitCase cases[] = {
        {"one", {"FA;"}, {"FA"}},
        {"several in one read", {"FA;FB;TX1;"}, {"FA", "FB", "TX1"}},
        {"across reads", {"F", "A;F", "B00", "7074000;"}, {"FA", "FB007074000"}},
        {"line ends between", {"FA;\r\n", " FB;\n"}, {"FA", "FB"}},
        {"spaces inside kept", {"KM1CQ DE;"}, {"KM1CQ DE"}},
        {"control byte refuses the command",
         {"F\x01"
          "A;FB;"},
         {"", "FB"}},
        {"line end inside refuses it", {"F\nA;FB;"}, {"", "FB"}},
        {"high byte refuses it", {"FA\xff;FB;"}, {"", "FB"}},
        {"too long refuses it", {tooLong + ";FA;"}, {"", "FA"}},
        {"unfinished waits", {"FA;F"}, {"FA"}},
        {"lone semicolons (a wake-up) are not commands", {";;FA;"}, {"FA"}},
    };
    for (const auto& c : cases) {
        CommandSplitter s;
        std::vector<std::string> out;
        for (const auto& r : c.reads) s.feed(r, out);
        EXPECT_EQ(out, c.commands) << c.name;
    }
}

// A client that never ends its command cannot grow the buffer: the command is refused whole
// once it ends, and the next one is read normally.
TEST(CommandSplitter, EndlessCommandStaysBounded) {
    CommandSplitter s;
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) s.feed("ABCDEFGHIJ", out);
    EXPECT_TRUE(out.empty());
    s.feed(";FA;", out);
    EXPECT_EQ(out, (std::vector<std::string>{"", "FA"}));
}

}  // namespace
}  // namespace tav::vcat

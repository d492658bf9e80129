// The configuration survives the program being killed in the middle of writing it.
#include "blackbox.h"

#include <random>
#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each generation of the page's settings has its own size, so a torn file cannot pass for one.
Json uiOf(int gen) {
    return Json{{"gen", gen},
                {"pad", std::string(2000 + (gen % 7) * 1500, static_cast<char>('a' + gen % 26))}};
}

class InterruptedSave : public BlackBox {};

TEST_F(InterruptedSave, KillDuringSavesLeavesTheOldOrANewConfiguration) {
    Json cfg{{"port", "/dev/null-radio"}, {"baud", 19200}, {"ui", uiOf(0)}};
    writeConfig(cfg);
    const int rounds = trials(20, 1000);
    const int burst = 8;
    std::mt19937 rng(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    std::uniform_int_distribution<int> wait(0, 60);
    int gen = 0, unchanged = 0, debrisMax = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(strf("round %d", round));
        auto prog = start();
        ASSERT_TRUE(prog);
        // What the last kill left of its save is gone once the program has started.
        for (const auto& e : fs::directory_iterator(configFile().parent_path()))
            EXPECT_NE(e.path().filename().string().rfind(".config.json.", 0), 0u) << e.path();
        {
            auto p = page();
            for (int k = 1; k <= burst; ++k) p->send(Json{{"t", "ui"}, {"data", uiOf(gen + k)}});
            std::this_thread::sleep_for(std::chrono::milliseconds(wait(rng)));
            prog->kill();
        }
        const Json saved = Json::parse(readText(configFile()), nullptr, false);
        ASSERT_TRUE(saved.is_object()) << readText(configFile()).substr(0, 200);
        ASSERT_TRUE(saved.contains("ui"));
        const int now = saved["ui"].value("gen", -1);
        ASSERT_GE(now, gen);
        ASSERT_LE(now, gen + burst);
        EXPECT_EQ(saved["ui"], uiOf(now));
        EXPECT_EQ(saved.value("port", ""), "/dev/null-radio");
        EXPECT_EQ(saved.value("baud", 0), 19200);
        unchanged += now == gen;
        gen = now;
        int debris = 0;
        for (const auto& e : fs::directory_iterator(configFile().parent_path()))
            debris += e.path().filename() != "config.json";
        debrisMax = std::max(debrisMax, debris);
    }
    figure("kill9.rounds", std::to_string(rounds));
    figure("kill9.kept_old", std::to_string(unchanged));
    figure("kill9.generations_saved", std::to_string(gen));
    figure("kill9.leftover_temp_files", std::to_string(debrisMax));
}

}  // namespace
}  // namespace tav::test

// The real engine over the simulated radio, end to end: opening, polls, settings, transmit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "sim_test_util.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

// The engine's port: passes everything to a SimRadio that the test also holds, and records
// every write. Closing it ends the engine's stream but leaves the radio on, so the test can
// still ask the radio what the engine left it in.
class RecordingPort final : public ByteStream {
public:
    explicit RecordingPort(std::shared_ptr<SimRadio> radio) : radio_(std::move(radio)) {}

    ReadResult read(char* buf, size_t cap) override {
        if (closed_) return {0, "EOF"};
        ReadResult r = radio_->read(buf, cap);
        if (closed_) return {0, "EOF"};
        return r;
    }
    std::string write(std::string_view bytes) override {
        if (closed_) return "EOF";
        {
            std::lock_guard lock(mu_);
            written_.emplace_back(bytes);
        }
        return radio_->write(bytes);
    }
    void close() override { closed_ = true; }

    std::vector<std::string> writes() const {
        std::lock_guard lock(mu_);
        return written_;
    }

private:
    std::shared_ptr<SimRadio> radio_;
    std::atomic<bool> closed_{false};
    mutable std::mutex mu_;
    std::vector<std::string> written_;
};

class EngineOverSim : public ::testing::Test {
protected:
    void SetUp() override {
        radio_ = std::make_shared<SimRadio>();
        auto p = std::make_unique<RecordingPort>(radio_);
        port_ = p.get();
        engine_ = std::make_unique<Engine>(std::move(p), "FT-710 virtuel", 38400, true);
        EngineCallbacks cb;
        cb.update = [this](StateMap changed) {
            std::lock_guard lock(mu_);
            for (auto& [k, v] : changed) updates_[k] = v;
        };
        cb.lost = [this](const std::string& error) {
            std::lock_guard lock(mu_);
            lostError_ = error.empty() ? "(empty)" : error;
        };
        engine_->setCallbacks(std::move(cb));
    }

    void TearDown() override {
        engine_->close();
        std::lock_guard lock(mu_);
        EXPECT_EQ(lostError_, "") << "the link was reported lost";
    }

    // Polls the snapshot until `ok` holds; generous, the slow polls take seconds to come round.
    bool eventually(const std::function<bool(const StateMap&)>& ok,
                    std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (ok(engine_->snapshot())) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The key holds this integer, as decoded from a reply (a setting stores a real).
    static bool hasInt(const StateMap& s, const char* key, long long want) {
        auto it = s.find(key);
        return it != s.end() && it->second.is_number_integer() &&
               it->second.get<long long>() == want;
    }
    static bool hasText(const StateMap& s, const char* key, const char* want) {
        auto it = s.find(key);
        return it != s.end() && it->second.is_string() && it->second.get<std::string>() == want;
    }
    static bool hasNumber(const StateMap& s, const char* key, double want) {
        auto it = s.find(key);
        return it != s.end() && it->second.is_number() && it->second.get<double>() == want;
    }

    bool wrote(const std::string& cmd) const {
        for (const auto& w : port_->writes())
            if (w == cmd) return true;
        return false;
    }

    std::shared_ptr<SimRadio> radio_;
    RecordingPort* port_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::mutex mu_;
    StateMap updates_;
    std::string lostError_;
};

TEST_F(EngineOverSim, OpensThenPollsTheRadioIntoTheState) {
    engine_->start();
    ASSERT_TRUE(eventually([](const StateMap& s) {
        return hasText(s, "radioId", "0650") && hasInt(s, "freqA", 3645000) &&
               hasInt(s, "freqB", 3700000) && hasText(s, "modeA", "LSB") && hasInt(s, "tx", 0) &&
               s.count("sDb") && s.count("split");
    })) << "opening answers and fast polls did not reach the state";

    // The seven opening commands go out in order, before any poll but one taken beforehand.
    const std::vector<std::string> opening = {"AI0;", "ID;", "FA;",      "FB;",
                                              "MD0;", "IF;", "EX010114;"};
    const auto writes = port_->writes();
    ASSERT_GE(writes.size(), opening.size() + 1);
    const size_t first = writes[0] == "AI0;" ? 0 : 1;
    for (size_t i = 0; i < opening.size(); ++i) EXPECT_EQ(writes[first + i], opening[i]) << i;

    const StateMap s = engine_->snapshot();
    const double sDb = s.at("sDb").get<double>();
    EXPECT_GE(sDb, -54.0);  // the simulated needle swings between about S5 and S9+10
    EXPECT_LE(sDb, 60.0);
    EXPECT_EQ(s.at("split"), false);

    // The slow list comes round: VFO B's mode, the filter, the power, a CW memory.
    EXPECT_TRUE(eventually([](const StateMap& s) {
        return hasText(s, "modeB", "LSB") && hasInt(s, "widthIdx", 14) && hasInt(s, "power", 50) &&
               hasText(s, "cwMem1", "CQ CQ DE F1XXX") && hasInt(s, "agc", 4) &&
               hasInt(s, "keyPitch", 600);
    })) << "slow polls did not reach the state";
    EXPECT_TRUE(eventually([&](const StateMap&) { return engine_->alive(); }, 5s));

    std::lock_guard lock(mu_);
    EXPECT_TRUE(hasInt(updates_, "freqA", 3645000)) << "no update reported the frequency";
}

TEST_F(EngineOverSim, SettingsReachTheRadioAndComeBackThroughThePolls) {
    engine_->start();
    ASSERT_TRUE(eventually([](const StateMap& s) { return hasInt(s, "freqA", 3645000); }));

    // The page sends reals; the radio's answers come back as integers once the hold is over.
    ASSERT_TRUE(engine_->set("freqA", Json(14074000.0)));
    ASSERT_TRUE(engine_->set("modeA", Json("USB")));
    EXPECT_TRUE(engine_->snapshot().at("freqA").is_number_float());
    EXPECT_TRUE(eventually([](const StateMap& s) {
        return hasInt(s, "freqA", 14074000) && hasText(s, "modeA", "USB");
    })) << "the setting did not come back from the radio";
    EXPECT_TRUE(wrote("FA014074000;"));
    EXPECT_TRUE(wrote("MD02;"));

    // Band keys act on the radio, which retunes and answers through "FA;" and the polls.
    ASSERT_TRUE(engine_->act("band", Json{{"c", "40"}}));
    EXPECT_TRUE(eventually([](const StateMap& s) {
        return hasInt(s, "freqA", 7070000) && hasText(s, "modeA", "LSB");
    }));
    ASSERT_TRUE(engine_->act("bandUp", Json::object()));
    EXPECT_TRUE(eventually([](const StateMap& s) { return hasInt(s, "freqA", 10170000); }));

    // VFO B follows A through the copy action and the "OI" answers.
    ASSERT_TRUE(engine_->set("modeA", Json("CW-U")));
    ASSERT_TRUE(engine_->act("aToB", Json::object()));
    EXPECT_TRUE(eventually([](const StateMap& s) {
        return hasInt(s, "freqB", 10170000) && hasText(s, "modeB", "CW-U");
    }));

    std::lock_guard lock(mu_);
    EXPECT_TRUE(hasInt(updates_, "freqB", 10170000));
}

// Split work sets VFO B's own mode: the radio keeps it and answers for its filter, so the
// polls after the setting's hold bring back the new mode, not the old one.
TEST_F(EngineOverSim, VfoBModeStaysOnTheRadio) {
    engine_->start();
    ASSERT_TRUE(eventually([](const StateMap& s) { return hasText(s, "modeB", "LSB"); }));

    ASSERT_TRUE(engine_->set("modeB", Json("DATA-U")));
    EXPECT_TRUE(eventually([](const StateMap& s) {
        return s.count("widthIdxB") && s.at("widthIdxB").is_number_integer() &&
               s.count("narrowB") && s.at("narrowB").is_boolean();
    })) << "VFO B's filter was not answered";
    EXPECT_TRUE(wrote("MD1C;"));

    engine_->close();
    const std::string answers = test::talk(*radio_, "MD1;OI;");
    EXPECT_TRUE(answers.ends_with("MD1C;OI001003700000+000000C00000;")) << answers;
}

TEST_F(EngineOverSim, TransmitMetersThenCloseLeavesTheRadioReceiving) {
    engine_->start();
    ASSERT_TRUE(eventually([](const StateMap& s) { return hasInt(s, "freqA", 3645000); }));

    ASSERT_TRUE(engine_->set("tx", Json(true)));
    // At 50 W: power 171 raw, SWR 30, current 100, compression 40, ALC 60 to 99.
    EXPECT_TRUE(eventually([](const StateMap& s) {
        auto alc = s.find("mAlc");
        return hasInt(s, "tx", 1) && hasNumber(s, "poW", 52) && hasNumber(s, "swr", 1.2) &&
               hasNumber(s, "idA", 9.8) && hasNumber(s, "compDb", 5) && alc != s.end() &&
               alc->second.get<long long>() >= 60 && alc->second.get<long long>() < 100;
    })) << "transmit meters did not reach the state";

    // A power change while transmitting moves the power meter.
    ASSERT_TRUE(engine_->set("power", Json(100.0)));
    EXPECT_TRUE(eventually([](const StateMap& s) { return hasNumber(s, "poW", 100); }));
    EXPECT_TRUE(engine_->txOn());

    engine_->close();
    const auto writes = port_->writes();
    const auto lastTx1 = std::find(writes.rbegin(), writes.rend(), "TX1;");
    ASSERT_NE(lastTx1, writes.rend());
    EXPECT_NE(std::find(writes.rbegin(), lastTx1, "TX0;"), lastTx1)
        << "closing while transmitting must end the transmission";
    // The radio itself is back in receive (whatever answers the engine left unread come first).
    const std::string answers = test::talk(*radio_, "TX;RM5;");
    EXPECT_TRUE(answers.ends_with("TX0;RM5000;")) << answers;

    engine_->close();  // a second close returns at once
}

}  // namespace
}  // namespace tav

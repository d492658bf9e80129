// Connecting, failing to connect, switching to the demonstration, and link operations that
// overlap, on ports that exist only in the test.
#include "bench_app_fixture.h"

#include "cat/engine.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;

// Drives connect, demo and disconnect requests from page clients, then checks the answers, the
// state of the bench's ports and what reaches config.json. Answers are looked for from a mark
// taken before the request, so older messages do not match. Link operations are drained before the
// tests look at the saved file or the current engine. The bench can refuse openings yet still
// records them, which lets the speed of a request be checked without a connection.
class ConnectionTest : public BenchAppFixture {};

TEST_F(ConnectionTest, FailedOpenIsReportedAndChangesNothing) {
    // 38400 is the configured speed, which the request below falls back on because it names none.
    bench_.refuse = {{"COM7", 38400}};
    WsTestClient& p = page();
    const size_t logsBefore = app_->log().lines().size();
    size_t mark = p.count();
    p.send(R"({"t":"connect","port":"COM7"})");
    auto failed =
        p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"].contains("error"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["d"], (Json{{"port", "COM7"},
                                    {"baud", 38400},
                                    {"connected", false},
                                    {"alive", false},
                                    {"error", "ouverture impossible : Serial port busy"},
                                    {"errorCode", "busy"}}));
    drainLinks(*app_);
    EXPECT_EQ(app_->settings().config().port, "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.json"));
    EXPECT_EQ(app_->log().lines().size(), logsBefore);
    EXPECT_EQ(app_->link().engine(), nullptr);
}

// Beside the words, the code the page words them from in its language; the system's own
// message goes whole as the detail.
TEST_F(ConnectionTest, FailedOpenCarriesTheReasonsCode) {
    struct Case {
        std::string reason;
        Json code;
    };
    // The first four reasons have a code of their own and no detail. The last has none, so it
    // gives the code system and passes its text on unchanged.
    const Case cases[] = {
        {platform::kSerialAccessDenied, {{"errorCode", "accessDenied"}}},
        {"Serial port not found", {{"errorCode", "notFound"}}},
        {"Serial port busy", {{"errorCode", "busy"}}},
        {"Invalid serial port", {{"errorCode", "invalid"}}},
        {"Input/output error", {{"errorCode", "system"}, {"errorDetail", "Input/output error"}}},
    };
    bench_.refuseAll = true;
    WsTestClient& p = page();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        {
            std::lock_guard lk(bench_.mu);  // the link thread reads it when it opens
            bench_.refuseReason = c.reason;
        }
        // Taken anew for each case: from an older mark the wait would find the failure of the case
        // before.
        size_t mark = p.count();
        p.send(R"({"t":"connect","port":"COM7"})");
        auto failed =
            p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"].contains("error"); });
        ASSERT_TRUE(failed);
        Json want = c.code;
        want["error"] = "ouverture impossible : " + c.reason;
        Json got;
        // Copies just the keys that are present, so an errorDetail sent along with a known reason
        // makes got differ from want. Port and speed are left aside.
        for (const char* k : {"error", "errorCode", "errorDetail"})
            if ((*failed)["d"].contains(k)) got[k] = (*failed)["d"][k];
        EXPECT_EQ(got, want);
    }
}

TEST_F(ConnectionTest, SpeedOfAConnectRequest) {
    bench_.refuseAll = true;  // only the speed asked for matters here
    struct Case {
        const char* msg;
        int baud;
    };
    // A speed of 0 is not the same as no speed in the request: 0 opens at 9600, a missing one at
    // the configured 38400. Fractions are cut, so 19200.9 asks for 19200.
    const Case cases[] = {
        {R"({"t":"connect","port":"COM7"})", 38400},                // the configured speed
        {R"({"t":"connect","port":"COM7","baud":"9600"})", 38400},  // a text is not a number
        {R"({"t":"connect","port":"COM7","baud":19200.9})", 19200},
        {R"({"t":"connect","port":"COM7","baud":4800})", 4800},
        // No speed at all opens the port at 9600; the engine must pace for that, not divide by 0.
        {R"({"t":"connect","port":"COM7","baud":0})", 9600},
    };
    WsTestClient& p = page();
    for (const auto& c : cases) {
        size_t mark = p.count();
        p.send(std::string(c.msg));
        auto conn =
            p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"].contains("error"); });
        ASSERT_TRUE(conn) << c.msg;
        EXPECT_EQ((*conn)["d"]["baud"], c.baud) << c.msg;
        // Refused attempts are recorded too, so the last entry is the one just answered. The reply
        // and the opening must agree on the speed.
        EXPECT_EQ(bench_.openedSoFar().back(), std::make_pair(std::string("COM7"), c.baud))
            << c.msg;
    }
}

TEST_F(ConnectionTest, ConnectSavesThePortThenDemoClosesIt) {
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"connect","port":"COM7","baud":19200})");
    auto up =
        p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"]["connected"] == true; });
    ASSERT_TRUE(up);
    EXPECT_EQ((*up)["d"], (Json{{"port", "COM7"},
                                {"baud", 19200},
                                {"connected", true},
                                {"alive", false},
                                {"demo", false}}));
    EXPECT_TRUE(p.waitType("log", 3s, mark, [](const Json& m) {
        return m["l"] == "Connexion CAT : COM7, 19200 bauds";
    }));
    drainLinks(*app_);
    Json cfg = configFile();
    EXPECT_EQ(cfg["port"], "COM7");
    EXPECT_EQ(cfg["baud"], 19200);
    EXPECT_EQ(bench_.stillOpen(), 1);
    auto e = app_->link().engine();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "FT-710");
    EXPECT_FALSE(e->demo);
    // Lets go of the engine before the switch: a reference kept here could hold it, and its port,
    // past the point where stillOpen must be 0.
    e.reset();

    // The time reveals a rewrite with the same content, and the text reveals a change too quick
    // for the file clock to tell apart.
    const auto savedAt = std::filesystem::last_write_time(dir_ / "config.json");
    const std::string savedText = readText(dir_ / "config.json");
    mark = p.count();
    p.send(R"({"t":"demo"})");
    auto down =
        p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"]["connected"] == false; });
    ASSERT_TRUE(down);
    auto demo =
        p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"]["connected"] == true; });
    ASSERT_TRUE(demo);
    EXPECT_EQ((*demo)["d"]["port"], "démo");
    EXPECT_EQ((*demo)["d"]["baud"], 19200);  // the configured rate, not the simulator's
    drainLinks(*app_);
    EXPECT_EQ(bench_.stillOpen(), 0);
    EXPECT_EQ(app_->link().engine()->name, "FT-710 virtuel");
    EXPECT_EQ(std::filesystem::last_write_time(dir_ / "config.json"), savedAt);
    EXPECT_EQ(readText(dir_ / "config.json"), savedText);
}

TEST_F(ConnectionTest, OverlappingRequestsLeaveOneOwnerPerPort) {
    WsTestClient& a = page();
    WsTestClient& b = page();
    const char* requests[] = {
        R"({"t":"connect","port":"COM7"})", R"({"t":"demo"})",
        R"({"t":"connect","port":"COM8"})", R"({"t":"disconnect"})",
        R"({"t":"connect","port":"COM7"})",
    };
    // 3 rounds of 5 requests from 2 pages make 30, interleaved so that connects, demonstrations
    // and disconnects can pile up on the link while earlier ones still run.
    for (int round = 0; round < 3; ++round)
        for (const char* r : requests) {
            a.send(std::string(r));
            b.send(std::string(r));
        }
    a.send(R"({"t":"connect","port":"COM9"})");
    // Both pages' messages have been handed over once each has answered a later "ports".
    size_t ma = a.count(), mb = b.count();
    a.send(R"({"t":"ports"})");
    b.send(R"({"t":"ports"})");
    ASSERT_TRUE(a.waitType("ports", 5s, ma));
    ASSERT_TRUE(b.waitType("ports", 5s, mb));
    // The "ports" answers show that the messages have arrived, not that the operations they asked
    // for have ended. This waits for those.
    drainLinks(*app_);
    auto e = app_->link().engine();
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->demo);
    EXPECT_EQ(bench_.stillOpen(), 1);  // COM9, held by the engine; every other port was closed
    e.reset();
    // Called directly rather than through a page, with no draining after it: by the time it
    // returns, the port must be closed and the engine gone.
    app_->link().disconnect();
    EXPECT_EQ(bench_.stillOpen(), 0);
    EXPECT_EQ(app_->link().engine(), nullptr);
}

}  // namespace
}  // namespace tav::test

// A page's whole road through the program: hello, the demonstration radio, settings, actions,
// raw commands, the monitor, stored page data and settings.
#include "app_fixture.h"

#include "app/app.h"
#include "cat/engine.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;

// The default is the opposite of the wanted value, so a message without "connected" matches
// neither true nor false.
bool isConn(const Json& m, bool connected) {
    return m["d"].value("connected", !connected) == connected;
}

class PageProtocolTest : public AppFixture {};

// Checks the first message a page gets when no radio was ever connected and no configuration was
// saved: the fixed tables, the default settings and the empty or idle state of each part.
TEST_F(PageProtocolTest, HelloWithoutRadio) {
    WsTestClient p(app_->port(), app_->pageKey());
    ASSERT_TRUE(p.ok());
    auto hello = p.waitType("hello", 3s);
    ASSERT_TRUE(hello);
    const Json& h = *hello;
    EXPECT_EQ(h["version"], "2.2");

    const Json& tables = h["tables"];
    // Stops the test here on a wrong size, since the next check reads the first entry.
    ASSERT_EQ(tables["bands"].size(), 12u);
    EXPECT_EQ(tables["bands"][0], (Json{{"label", "160"},
                                        {"name", "160 m"},
                                        {"low", 1800000},
                                        {"high", 2000000},
                                        {"code", 0}}));
    EXPECT_EQ(tables["spans"].size(), 10u);
    EXPECT_EQ(tables["delays"].size(), 34u);
    EXPECT_EQ(tables["widthsSSB"].size(), 24u);
    EXPECT_EQ(tables["widthsNarrow"].size(), 22u);

    EXPECT_EQ(h["config"]["configDir"], dir_.string());
    EXPECT_EQ(h["config"]["baud"], 38400);
    EXPECT_EQ(h["config"]["rigctlPort"], 4532);
    // Objects are compared whole, so an additional key such as "demo" would fail as well.
    EXPECT_EQ(h["conn"],
              (Json{{"port", ""}, {"baud", 38400}, {"connected", false}, {"alive", false}}));
    EXPECT_EQ(h["scope"], (Json{{"state", "idle"}}));
    EXPECT_TRUE(h["ui"].is_null());
    EXPECT_EQ(h["state"], Json::object());
    EXPECT_EQ(h["memories"], Json::array());
    EXPECT_TRUE(h["rigctl"].is_object());
    EXPECT_EQ(h["rigctl"]["on"], true);
    EXPECT_EQ(h["flrig"], (Json{{"on", false}}));
    EXPECT_EQ(h["vcat"]["on"], false);  // off unless asked for, with the path it would take
    EXPECT_EQ(h["vcat"]["path"], (dir_ / "cat-port").string());
    EXPECT_TRUE(h["logs"].is_array());
    for (const char* key : {"t", "version", "tables", "config", "conn", "scope", "ui", "state",
                            "memories", "rigctl", "flrig", "vcat", "logs"})
        EXPECT_TRUE(h.contains(key)) << key;
    // Together with the list above, this fixes the exact set of keys: a new field in hello fails
    // here until it is added to both.
    EXPECT_EQ(h.size(), 13u);
}

// Both lines are logged before the page is asked for, so they can reach it only through the log
// kept in hello.
TEST_F(PageProtocolTest, HelloCarriesTheLogOfEarlierPages) {
    app_->log().logf("ligne %d", 1);
    app_->log().logf("ligne %d", 2);
    WsTestClient& p = page();
    auto hello = p.waitType("hello", 1s);
    ASSERT_TRUE(hello);
    const Json& logs = (*hello)["logs"];
    // Other lines may come before these two, so only the end of the list is examined. With fewer
    // than two entries, size() - 2 would wrap around to a huge index, hence the ASSERT.
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[logs.size() - 2], "ligne 1");
    EXPECT_EQ(logs.back(), "ligne 2");
}

// Follows the demonstration from its start over the first answers to the disconnect, with a second
// page joining midway to compare what hello says then.
TEST_F(PageProtocolTest, DemoFromStartToDisconnect) {
    WsTestClient& p = page();
    // The count is taken before sending, so a quick answer cannot slip in ahead of the mark and be
    // missed.
    size_t mark = p.count();
    p.send(Json{{"t", "demo"}});

    // The old (absent) link is reported closed, then the demonstration radio.
    auto down = p.waitType("conn", 3s, mark, [](const Json& m) { return isConn(m, false); });
    ASSERT_TRUE(down);
    auto up = p.waitType("conn", 3s, mark, [](const Json& m) { return isConn(m, true); });
    ASSERT_TRUE(up);
    EXPECT_EQ((*up)["d"]["port"], "démo");
    EXPECT_EQ((*up)["d"]["demo"], true);
    EXPECT_EQ((*up)["d"]["baud"], 38400);
    EXPECT_EQ((*up)["d"]["alive"], false);
    EXPECT_TRUE(p.waitType("log", 2s, mark, [](const Json& m) {
        return m["l"] == "Mode démo : poste virtuel FT-710";
    }));

    // The simulator's answers come back as state updates, and the link becomes alive.
    EXPECT_TRUE(p.waitType("upd", 3s, mark,
                           [](const Json& m) { return m["d"].value("freqA", 0) == 3645000; }));
    // The connect report above still said "alive" false; the filter passes over it and waits for a
    // later one.
    EXPECT_TRUE(p.waitType("conn", 4s, mark,
                           [](const Json& m) { return m["d"].value("alive", false) == true; }));

    // A page opened now sees the demonstration and the radio's state.
    WsTestClient late(app_->port(), app_->pageKey());
    auto hello = late.waitType("hello", 3s);
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["conn"]["port"], "démo");
    EXPECT_EQ((*hello)["conn"]["connected"], true);
    EXPECT_EQ((*hello)["state"]["freqA"], 3645000);

    mark = p.count();
    p.send(Json{{"t", "disconnect"}});
    auto off = p.waitType("conn", 3s, mark, [](const Json& m) { return isConn(m, false); });
    ASSERT_TRUE(off);
    // The key must be gone altogether, not merely false.
    EXPECT_FALSE((*off)["d"].contains("demo"));
    EXPECT_EQ(app_->link().engine(), nullptr);
    // Nothing was saved: the demonstration is not a port.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.json"));
}

// Starts each test with the demonstration running and the monitor on, so that the commands and
// answers on the wire can be checked as "traffic" messages.
class DemoPage : public PageProtocolTest {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        WsTestClient& p = page();
        size_t mark = p.count();
        p.send(Json{{"t", "demo"}});
        // The first update shows that the simulator answers before the monitor is switched on.
        ASSERT_TRUE(p.waitType("upd", 3s, mark));
        mark = p.count();
        p.send(Json{{"t", "monitor"}, {"on", true}});
        ASSERT_TRUE(p.waitType("traffic", 3s, mark));
        // Set last: if an ASSERT above fails, it stays null, but googletest then skips the test
        // body.
        pg_ = &p;
    }
    // The first "traffic" line from `from` on with this direction and text.
    std::optional<Json> traffic(const std::string& dir,
                                const std::function<bool(const std::string&)>& f, size_t from) {
        // The type of "m" is checked before get<std::string>(), which throws on anything but a
        // string.
        return pg_->waitType("traffic", 3s, from, [&](const Json& m) {
            return m["dir"] == dir && m["m"].is_string() && f(m["m"].get<std::string>());
        });
    }
    // Captures its text by value, because the returned function outlives the temporary string made
    // from a literal argument.
    static std::function<bool(const std::string&)> is(const std::string& want) {
        return [want](const std::string& s) { return s == want; };
    }
    WsTestClient* pg_ = nullptr;
};

// Follows one setting both ways: 7074000 goes out padded to nine digits, as "FA007074000;", then
// returns in an answer and ends up in the engine's snapshot.
TEST_F(DemoPage, SettingReachesTheRadioAndComesBack) {
    size_t mark = pg_->count();
    pg_->send(R"({"t":"set","k":"freqA","v":7074000})");
    EXPECT_TRUE(traffic("tx", is("FA007074000;"), mark));
    // The radio's own answer to a later poll carries the new frequency.
    EXPECT_TRUE(traffic(
        "rx",
        [](const std::string& s) {
            // Answers that still carry the earlier frequency are passed over, so a poll that was
            // under way when the setting was sent does no harm.
            return s.rfind("IF", 0) == 0 && s.find("007074000") != std::string::npos;
        },
        mark));
    auto e = app_->link().engine();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->snapshot()["freqA"].get<double>(), 7074000.0);
}

TEST_F(DemoPage, ActionsAndRawCommands) {
    struct Case {
        const char* msg;
        const char* wire;  // first command expected on the wire
    };
    // Each row pairs a page message with the command it must cause: band "40" gives "BS03;",
    // message 2 gives "KY02;", and a raw command goes out unchanged.
    const Case cases[] = {
        {R"({"t":"act","a":"band","c":"40"})", "BS03;"},
        {R"({"t":"act","a":"cwPlay","n":2})", "KY02;"},
        {R"({"t":"act","a":"scuLanOn"})", "EX0303011;"},
        {R"({"t":"raw","c":"FB014100000;"})", "FB014100000;"},
    };
    for (const auto& c : cases) {
        // A new mark for each case, so that a command caused by an earlier row cannot satisfy this
        // one.
        size_t mark = pg_->count();
        pg_->send(std::string(c.msg));
        EXPECT_TRUE(traffic("tx", is(c.wire), mark)) << c.msg;
    }
    // Searched from the very first message, because the line may have arrived while a later case
    // was running.
    EXPECT_TRUE(pg_->waitType("log", 2s, 0, [](const Json& m) {
        return m["l"] == "SCU-LAN10 activé — éteignez puis rallumez le poste.";
    }));

    // One action causes both commands, so both searches start from the same mark. Only the prefix
    // and the length are checked, since the digits depend on when the test runs: 3 + 8 + 1
    // characters for the date, 3 + 6 + 1 for the time.
    size_t mark = pg_->count();
    pg_->send(R"({"t":"act","a":"syncClock"})");
    auto date = traffic(
        "tx", [](const std::string& s) { return s.rfind("DT0", 0) == 0; }, mark);
    ASSERT_TRUE(date);
    EXPECT_EQ((*date)["m"].get<std::string>().size(), 12u);  // DT0yyyymmdd;
    auto time = traffic(
        "tx", [](const std::string& s) { return s.rfind("DT1", 0) == 0; }, mark);
    ASSERT_TRUE(time);
    EXPECT_EQ((*time)["m"].get<std::string>().size(), 10u);  // DT1hhmmss;
}

TEST_F(DemoPage, MonitorOffStopsTraffic) {
    pg_->send(Json{{"t", "monitor"}, {"on", false}});
    // Lines already on their way may still arrive; after a pause none follows.
    std::this_thread::sleep_for(500ms);
    size_t mark = pg_->count();
    std::this_thread::sleep_for(500ms);
    // The zero time-out adds no waiting: only lines that arrived during the pause just before
    // count.
    EXPECT_FALSE(pg_->waitType("traffic", 0ms, mark));
    // Anything but true counts as off.
    pg_->send(R"({"t":"monitor","on":true})");
    // Traffic has to flow again first, or the check after "yes" would pass merely because the
    // monitor was already off.
    EXPECT_TRUE(pg_->waitType("traffic", 3s, mark));
    pg_->send(R"({"t":"monitor","on":"yes"})");
    std::this_thread::sleep_for(500ms);
    mark = pg_->count();
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(pg_->waitType("traffic", 0ms, mark));
}

TEST_F(DemoPage, StartingTheDemoAgainReplacesTheEngine) {
    // A weak pointer, so that the test itself does not keep the old engine alive and spoil the
    // check at the end.
    std::weak_ptr<Engine> first = app_->link().engine();
    size_t mark = pg_->count();
    pg_->send(Json{{"t", "demo"}});
    ASSERT_TRUE(pg_->waitType("conn", 3s, mark, [](const Json& m) { return isConn(m, false); }));
    ASSERT_TRUE(pg_->waitType("conn", 3s, mark, [](const Json& m) { return isConn(m, true); }));
    drainLinks(*app_);
    EXPECT_NE(app_->link().engine(), nullptr);
    // The old engine was closed and let go: nothing keeps it (or its threads) alive.
    EXPECT_TRUE(first.expired());
}

// Stores page data and settings from one page, then checks them both in the configuration file and
// in the hello of a second page.
TEST_F(PageProtocolTest, PageDataIsStoredAndReturned) {
    WsTestClient& p = page();
    p.send(R"({"t":"ui","data":{"skin":"nuit","zoom":1.25,"n":3}})");
    p.send(R"({"t":"memories","data":[{"f":7074000,"name":"FT8"}]})");
    p.send(R"({"t":"config","data":{"txTimeout":60.9,"rts":true,"rigctlOn":false,"port":"COM9"}})");
    // Wait for the third message to be handled: its save writes "txTimeout".
    Json cfg;
    for (int i = 0; i < 60; ++i) {
        cfg = configFile();
        // The file may not exist yet, and value() throws on anything but an object, so the type is
        // checked first. The loop gives up after 60 times 50 ms, about 3 s.
        if (cfg.is_object() && cfg.value("txTimeout", 0) == 60) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(cfg.is_object());
    EXPECT_EQ(cfg["ui"], Json::parse(R"({"skin":"nuit","zoom":1.25,"n":3})"));
    EXPECT_EQ(cfg["memories"], Json::parse(R"([{"f":7074000,"name":"FT8"}])"));
    // The fraction is cut off, not rounded: 60.9 is stored as 60, where rounding would give 61. A
    // stored 60.9 would get through the loop above, since value() converts it to int, but fails
    // here.
    EXPECT_EQ(cfg["txTimeout"], 60);
    EXPECT_EQ(cfg["rts"], true);
    EXPECT_EQ(cfg["rigctlOn"], false);
    EXPECT_EQ(cfg["port"], "");  // only a connect changes the port

    WsTestClient next(app_->port(), app_->pageKey());
    auto hello = next.waitType("hello", 3s);
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["ui"], cfg["ui"]);
    EXPECT_EQ((*hello)["memories"], cfg["memories"]);
    EXPECT_EQ((*hello)["config"]["txTimeout"], 60);
    EXPECT_EQ((*hello)["config"]["rigctlOn"], false);
}

// Tells a missing "data" from one that is null or of an unexpected type: the first changes
// nothing, the others are stored as they came.
TEST_F(PageProtocolTest, PageDataEdgeForms) {
    WsTestClient& p = page();
    p.send(R"({"t":"ui"})");  // no data: nothing stored, nothing saved
    p.send(R"({"t":"memories"})");
    p.send(R"({"t":"ports"})");  // a marker: handled after the two above
    ASSERT_TRUE(p.waitType("ports", 3s));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "config.json"));

    p.send(R"({"t":"ui","data":null})");
    p.send(R"({"t":"memories","data":"not a list"})");
    // Taken after the first "ports" answer has arrived, so only the second one can end the wait
    // below.
    size_t mark = p.count();
    p.send(R"({"t":"ports"})");
    ASSERT_TRUE(p.waitType("ports", 3s, mark));
    WsTestClient next(app_->port(), app_->pageKey());
    auto hello = next.waitType("hello", 3s);
    ASSERT_TRUE(hello);
    EXPECT_TRUE((*hello)["ui"].is_null());
    EXPECT_TRUE(configFile().contains("ui"));  // null is stored, unlike a missing "data"
    // The list is not checked for its type: a plain text comes back just as it was sent.
    EXPECT_EQ((*hello)["memories"], "not a list");
}

// Sends unusable messages over one connection and expects it to stay open and still answer a
// proper request.
TEST_F(PageProtocolTest, RefusedMessagesKeepTheConnection) {
    WsTestClient& p = page();
    size_t mark = p.count();
    // In turn: text that is not JSON, JSON that is not an object, a missing, mistyped or unknown
    // "t", known messages with missing or mistyped fields, and an object cut short.
    const char* junk[] = {
        "not json",
        "[1,2,3]",
        "42",
        "\"text\"",
        "null",
        "{}",
        R"({"t":5})",
        R"({"t":"nope"})",
        R"({"t":"raw","c":5})",
        R"({"t":"set","k":5,"v":1})",
        R"({"t":"act"})",
        R"({"t":"config","data":[1]})",
        R"({"t":"scope","a":7})",
        "{\"t\":\"set\"",
    };
    for (const char* j : junk) p.send(std::string(j));
    p.send(R"({"t":"ports"})");
    // Messages of a page are handled in order, so this answer means all of the junk has been dealt
    // with.
    ASSERT_TRUE(p.waitType("ports", 3s, mark));
    EXPECT_TRUE(p.open());
    // Only what the valid messages caused came back: the config save's rigctl and flrig
    // statuses and the answer to "ports".
    for (const Json& m : p.since(mark)) {
        ASSERT_TRUE(m.is_object());
        EXPECT_TRUE(m["t"] == "ports" || m["t"] == "rigctl" || m["t"] == "flrig" || m["t"] == "log")
            << m.dump();
    }
}

// Without an engine, a setting and an action must be dropped quietly. The logged hint belongs to
// the last message, so seeing it means the two before it were handled too.
TEST_F(PageProtocolTest, SettingsWithoutRadioAreDropped) {
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"set","k":"freqA","v":7074000})");
    p.send(R"({"t":"act","a":"band","c":"40"})");
    p.send(R"({"t":"act","a":"scuLanOn"})");
    // The SCU-LAN10 hint is logged even without a radio.
    EXPECT_TRUE(p.waitType("log", 3s, mark, [](const Json& m) {
        return m["l"] == "SCU-LAN10 activé — éteignez puis rallumez le poste.";
    }));
    // None of the three messages may have opened a link by itself.
    EXPECT_EQ(app_->link().engine(), nullptr);
}

// The flag is checked before sending, so that it can only have been set by the page's message. It
// is then polled for up to 3 s, as the message is handled some time after send returns.
TEST_F(PageProtocolTest, QuitFromAPage) {
    WsTestClient& p = page();
    EXPECT_FALSE(app_->quitFired());
    p.send(R"({"t":"quit"})");
    for (int i = 0; i < 60 && !app_->quitFired(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(app_->quitFired());
}

}  // namespace
}  // namespace tav::test

// The port list for the page and the search for the radio over ports and speeds.
#include "bench_app_fixture.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;

class DetectTest : public BenchAppFixture {};

TEST_F(DetectTest, PortListMarksLikelyCatPortsAndSortsByName) {
    bench_.ports = {
        {"COM3", false, "Communications Port", ""},
        {"COM10", true, "Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port", "A1"},
        {"COM11", true, "Silicon Labs Dual CP2105 USB to UART Bridge: Standard COM Port", "A1"},
        {"COM4", true, "USB Serial Device", "FT710-CP210X-01"},  // the mark in the serial number
        {"COM5", true, "Prolific USB-to-Serial", "X9"},
    };
    struct Want {
        const char* name;
        bool likely;
        bool usb;
        const char* product;
    };
    const Want want[] = {
        {"COM10", true, true, "Silicon Labs Dual CP2105 USB to UART Bridge: Enhanced COM Port"},
        {"COM11", true, true, "Silicon Labs Dual CP2105 USB to UART Bridge: Standard COM Port"},
        {"COM3", false, false, ""},
        {"COM4", true, true, "USB Serial Device"},
        {"COM5", false, true, "Prolific USB-to-Serial"},
    };
    auto list = app_->link().listPorts();
    ASSERT_EQ(list.size(), std::size(want));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(list[i].name, want[i].name);
        EXPECT_EQ(list[i].likely, want[i].likely);
        EXPECT_EQ(list[i].kind, want[i].likely ? "cat" : "");
        EXPECT_EQ(list[i].usb, want[i].usb);
        EXPECT_EQ(list[i].product, want[i].product);
        EXPECT_EQ(list[i].comments, want[i].product);
    }

    // On the page, empty members are left out.
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"ports"})");
    auto ports = p.waitType("ports", 3s, mark);
    ASSERT_TRUE(ports);
    const Json& l = (*ports)["list"];
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2], (Json{{"name", "COM3"}}));
    EXPECT_EQ(l[0]["kind"], "cat");
    EXPECT_EQ(l[0]["likely"], true);
    EXPECT_EQ(l[0]["usb"], true);
    EXPECT_EQ(l[4], (Json{{"name", "COM5"},
                          {"comments", "Prolific USB-to-Serial"},
                          {"product", "Prolific USB-to-Serial"},
                          {"usb", true}}));
}

TEST_F(DetectTest, PlainListWhenTheDetailedOneIsEmpty) {
    bench_.names = {"COM9", "COM1", "COM10"};
    auto list = app_->link().listPorts();
    ASSERT_EQ(list.size(), 3u);
    // The system's order, names only.
    EXPECT_EQ(list[0].name, "COM9");
    EXPECT_EQ(list[1].name, "COM1");
    EXPECT_EQ(list[2].name, "COM10");
    for (const auto& p : list) EXPECT_FALSE(p.likely || p.usb || !p.product.empty());

    bench_.names.clear();
    EXPECT_TRUE(app_->link().listPorts().empty());
}

TEST_F(DetectTest, LikelyPortsFirstEachSpeedInOrder) {
    bench_.ports = {
        {"COM3", false, "", ""},
        {"COM5", true, "Silicon Labs CP210x USB to UART Bridge", "B"},
        {"COM4", true, "CP2105 Enhanced", "A"},
    };
    // COM4 opens only at 38400 and stays silent there; the radio is on COM5 at 19200 and
    // refuses the leading ";" before it gives its identity.
    bench_.refuse = {{"COM4", 19200}, {"COM4", 9600}, {"COM4", 57600}, {"COM4", 4800}};
    bench_.answers[{"COM5", 19200}] = "?;ID0650;";
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"detect"})");
    auto result = p.waitType("detect", 6s, mark);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["result"],
              (Json{{"found", true},
                    {"port", "COM5"},
                    {"baud", 19200},
                    {"message", "Poste trouvé sur COM5 à 19200 bauds (ID 0650)"},
                    {"code", "found"},
                    {"id", "0650"}}));
    using Try = std::pair<std::string, int>;
    const std::vector<Try> tries = {{"COM4", 38400}, {"COM4", 19200}, {"COM4", 9600},
                                    {"COM4", 57600}, {"COM4", 4800},  {"COM5", 38400},
                                    {"COM5", 19200}};
    EXPECT_EQ(bench_.openedSoFar(), tries);
    EXPECT_EQ(bench_.stillOpen(), 0);
    // Detection neither connects nor remembers anything.
    EXPECT_EQ(app_->link().engine(), nullptr);
    EXPECT_EQ(app_->settings().config().port, "");
}

TEST_F(DetectTest, NothingAnswersWhileConnected) {
    bench_.ports = {{"COM3", false, "", ""}, {"COM4", false, "", ""}};
    bench_.refuseAll = true;
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"demo"})");
    ASSERT_TRUE(
        p.waitType("conn", 3s, mark, [](const Json& m) { return m["d"]["connected"] == true; }));
    mark = p.count();
    p.send(R"({"t":"detect"})");
    auto result = p.waitType("detect", 5s, mark);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["result"],
              (Json{{"found", false},
                    {"message", "Aucun poste trouvé. Vérifiez le câble et le pilote CP210x."},
                    {"code", "notFound"}}));
    EXPECT_EQ(bench_.openedSoFar().size(), 10u);  // two ports, five speeds
    // The link was closed before any probing.
    auto msgs = p.since(mark);
    size_t connAt = msgs.size(), detectAt = msgs.size();
    for (size_t i = 0; i < msgs.size(); ++i) {
        if (msgs[i]["t"] == "conn" && msgs[i]["d"]["connected"] == false && connAt == msgs.size())
            connAt = i;
        if (msgs[i]["t"] == "detect") detectAt = i;
    }
    EXPECT_LT(connAt, detectAt);
    EXPECT_EQ(app_->link().engine(), nullptr);
}

// Each try is shown before it is made; a cancel from the page ends the search before the next.
TEST_F(DetectTest, ProgressPerTryAndCancelBetweenTries) {
    bench_.ports = {{"COM1", false, "", ""},
                    {"COM2", false, "", ""},
                    {"COM3", false, "", ""}};  // silent: each try lasts a probe's time-out
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"detect"})");
    auto first = p.waitType("detecting", 3s, mark);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["d"], (Json{{"i", 1}, {"n", 3}, {"port", "COM1"}, {"baud", 38400}}));
    ASSERT_TRUE(
        p.waitType("detecting", 3s, mark, [](const Json& m) { return m["d"]["baud"] == 19200; }));
    p.send(R"({"t":"detectCancel"})");
    auto result = p.waitType("detect", 3s, mark);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["result"], (Json{{"found", false},
                                         {"cancelled", true},
                                         {"message", "Détection annulée."},
                                         {"code", "cancelled"}}));
    // Every try was announced, in order, and none followed the cancel.
    std::vector<std::pair<std::string, int>> shown;
    for (const auto& m : p.since(mark))
        if (m["t"] == "detecting") shown.emplace_back(m["d"]["port"], m["d"]["baud"]);
    const auto tried = bench_.openedSoFar();
    EXPECT_EQ(shown, tried);
    EXPECT_GE(tried.size(), 2u);
    EXPECT_LE(tried.size(), 3u);  // the try under way when the cancel came
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(bench_.openedSoFar().size(), tried.size());
    EXPECT_EQ(bench_.stillOpen(), 0);
    EXPECT_EQ(app_->link().engine(), nullptr);

    // The next search is not cancelled by the last one's request.
    bench_.answers[{"COM1", 38400}] = "ID0650;";
    mark = p.count();
    p.send(R"({"t":"detect"})");
    result = p.waitType("detect", 3s, mark);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["result"]["found"], true);
}

// A port this user may not open refuses at every speed: one try each, and when every port
// refused, the fix is said instead of "no radio".
TEST_F(DetectTest, PortsRefusedForPermission) {
    struct Case {
        const char* what;
        std::vector<std::string> denied;  // the other ports stay silent
        size_t tries;
        std::string message;
        const char* code;
    };
    const std::string none = "Aucun poste trouvé. Vérifiez le câble et le pilote CP210x.";
    const Case cases[] = {
        {"every port", {"COM1", "COM2"}, 2, platform::kSerialAccessDenied, "accessDenied"},
        {"one of two", {"COM1"}, 6, none, "notFound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBench bench;
        bench.ports = {{"COM1", false, "", ""}, {"COM2", false, "", ""}};
        for (const auto& d : c.denied)
            for (int speed : {38400, 19200, 9600, 57600, 4800}) bench.refuse.emplace_back(d, speed);
        bench.refuseReason = platform::kSerialAccessDenied;
        app_->link().setSerialAccess(bench.access());
        WsTestClient& p = page();
        const size_t logsBefore = app_->log().lines().size();
        size_t mark = p.count();
        p.send(R"({"t":"detect"})");
        auto result = p.waitType("detect", 8s, mark);
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["result"],
                  (Json{{"found", false}, {"message", c.message}, {"code", c.code}}));
        EXPECT_EQ(bench.openedSoFar().size(), c.tries);
        const auto logs = app_->log().lines();
        const bool told =
            logs.size() > logsBefore &&
            logs.back() == std::string("Détection : ") + platform::kSerialAccessDenied;
        EXPECT_EQ(told, c.message != none);
        drainLinks(*app_);
        app_->link().setSerialAccess(bench_.access());  // `bench` ends here
    }
}

// Quitting does not wait for every port at every speed: the search ends at its next try.
TEST_F(DetectTest, QuittingStopsASearchUnderWay) {
    bench_.ports = {{"COM1", false, "", ""},
                    {"COM2", false, "", ""},
                    {"COM3", false, "", ""},
                    {"COM4", false, "", ""}};  // silent: 20 slow tries
    WsTestClient& p = page();
    size_t mark = p.count();
    p.send(R"({"t":"detect"})");
    for (int i = 0; i < 500 && bench_.openedSoFar().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(bench_.openedSoFar().empty());
    const size_t triedBefore = bench_.openedSoFar().size();
    app_->quitApp();
    app_->shutdown();
    EXPECT_LE(bench_.openedSoFar().size(), triedBefore + 1);  // at most the try under way
    EXPECT_EQ(bench_.stillOpen(), 0);
    EXPECT_FALSE(p.waitType("detect", 200ms, mark));  // nothing is reported for the cut search
}

}  // namespace
}  // namespace tav::test

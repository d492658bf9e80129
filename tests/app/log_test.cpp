// The application log ring, the console line format and the fatal end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "app/app.h"
#include "app/log.h"
#include "app_fixture.h"

namespace tav {
namespace {

using namespace std::chrono;
using test::freshDir;
using test::readText;

TEST(AppLog, KeepsTheNewest400Lines) {
    const auto dir = freshDir("log");
    App app(dir.string());
    // Numbers 0 to 400 make 401 lines, one more than the ring holds.
    for (int i = 0; i <= 400; ++i) app.log().logf("ligne %d", i);
    const auto lines = app.log().lines();
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines.front(), "ligne 1");  // the 401st line pushed out the first
    EXPECT_EQ(lines.back(), "ligne 400");
    std::filesystem::remove_all(dir);
}

TEST(AppLog, PageOpenedLaterGetsExactly400LinesInHello) {
    const auto dir = freshDir("log");
    App app(dir.string());
    std::string err;
    ASSERT_TRUE(app.listen(err)) << err;
    // Logged before the page connects, so the lines can reach it only through "hello". Of 450
    // lines the oldest 50, numbers 0 to 49, are dropped, along with whatever the start logged
    // before them.
    for (int i = 0; i < 450; ++i) app.log().logf("ligne %d", i);
    test::WsTestClient page(app.port(), app.pageKey());
    ASSERT_TRUE(page.ok());
    const auto hello = page.waitType("hello", 5s);
    ASSERT_TRUE(hello.has_value());
    const auto& logs = (*hello)["logs"];
    ASSERT_EQ(logs.size(), 400u);
    EXPECT_EQ(logs.front(), "ligne 50");
    EXPECT_EQ(logs.back(), "ligne 449");
    // A line logged now reaches the open page as "log".
    const size_t from = page.count();
    app.log().logf("après %s", "hello");
    const auto msg = page.waitType("log", 5s, from);
    ASSERT_TRUE(msg.has_value());
    EXPECT_EQ((*msg)["l"], "après hello");
    std::filesystem::remove_all(dir);
}

// Goes through the local time zone as the prefix must, so the expected text holds wherever the
// test runs.
std::string localHms(system_clock::time_point t) {
    const std::time_t tt = system_clock::to_time_t(t);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", std::localtime(&tt));
    return buf;
}

TEST(ConsoleLog, PrefixIsLocalTimeWithMilliseconds) {
    // With no fraction of its own, the base leaves the added milliseconds as the whole fraction: 5
    // ms must give ".005 ", padded to three digits and followed by one space.
    const auto base = system_clock::from_time_t(1772697422);  // a whole second
    struct Case {
        milliseconds ms;
        const char* tail;
    } cases[] = {{0ms, ".000 "}, {5ms, ".005 "}, {512ms, ".512 "}, {999ms, ".999 "}};
    for (const auto& c : cases) {
        const std::string p = slogPrefix(base + c.ms);
        EXPECT_EQ(p, localHms(base) + c.tail);
    }
}

TEST(ConsoleLog, LineGoesToStandardOutputWithPrefixAndNewline) {
    testing::internal::CaptureStdout();
    slog("config lue : %s (port=%s baud=%d)", "/x/config.json", "COM5", 9600);
    // The console has a writer of its own, so the line must be flushed before the capture is read.
    // The match then covers the entire output, and a stray extra line would fail it.
    ASSERT_TRUE(flushConsole());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(
        out,
        std::regex(
            R"(\d\d:\d\d:\d\d\.\d{3} config lue : /x/config\.json \(port=COM5 baud=9600\)\n)")))
        << out;
}

TEST(FatalLog, LineFormat) {
    const auto t = system_clock::from_time_t(1772697422);
    const std::time_t tt = system_clock::to_time_t(t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&tt));
    EXPECT_EQ(fatalLine(t, "port local impossible : x"),
              std::string(buf) + " port local impossible : x\n");
}

TEST(FatalDeathTest, AppendsToTheLogUnderAppdataAndExitsWithOne) {
    const auto appdata = freshDir("appdata");
    std::filesystem::create_directories(appdata / "Tavrin710");
    const auto logFile = appdata / "Tavrin710" / "710 Tavrin2.log";
    // An earlier line shows that the fatal end appends to the log instead of replacing it.
    std::ofstream(logFile) << "ancienne ligne\n";
    // Set before the death test, whose child process inherits the environment. fatal() ends only
    // that child; the file it wrote is then read here.
    setenv("APPDATA", appdata.c_str(), 1);
    EXPECT_EXIT(fatal("port local impossible : boom"), testing::ExitedWithCode(1),
                "port local impossible : boom");
    unsetenv("APPDATA");
    const std::string text = readText(logFile);
    EXPECT_TRUE(std::regex_match(
        text, std::regex("ancienne ligne\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "
                         "port local impossible : boom\n")))
        << text;
    std::filesystem::remove_all(appdata);
}

}  // namespace
}  // namespace tav

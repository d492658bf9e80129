// The whole program: start sequence and console lines, serving, quitting, single instance.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/app.h"
#include "app/program.h"
#include "app_fixture.h"

namespace tav {

// Outside the unnamed namespace, so that the trace can name it.
[[gnu::noinline]] void throwFromDeepInside() {
    throw std::runtime_error("boum");
}

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using namespace std::chrono_literals;
using test::freshDir;
using test::readText;

int getStatus(uint16_t port, const std::string& target, std::string* type = nullptr) {
    net::io_context ioc;
    beast::tcp_stream s(ioc);
    s.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    http::write(s, req);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(s, buf, res);
    if (type) *type = std::string(res[http::field::content_type]);
    return res.result_int();
}

// The built program with its own configuration folder and no window; its standard output is
// read line by line.
class Program {
public:
    explicit Program(const std::filesystem::path& xdg) {
        const std::string cmd = "env -u APPDATA XDG_CONFIG_HOME='" + xdg.string() +
                                "' BROWSER=none '" TAV_PROGRAM "' 2>&1";
        pipe_ = popen(cmd.c_str(), "r");
    }
    ~Program() {
        if (pipe_) wait();
    }
    // The next line, without its newline; empty at the end of output.
    std::string line() {
        char buf[4096];
        if (!pipe_ || !fgets(buf, sizeof buf, pipe_)) return {};
        std::string s(buf);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        lines.push_back(s);
        return s;
    }
    // Reads up to a line containing `text`; the whole line, or empty at the end of output.
    std::string until(const std::string& text) {
        for (std::string s = line(); !s.empty(); s = line())
            if (s.find(text) != std::string::npos) return s;
        return {};
    }
    int wait() {
        while (!line().empty()) {}
        const int st = pclose(pipe_);
        pipe_ = nullptr;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::vector<std::string> lines;

private:
    FILE* pipe_ = nullptr;
};

// Drops the "HH:MM:SS.mmm " prefix after checking it.
std::string text(const std::string& line) {
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d\d:\d\d:\d\d\.\d{3} )"))) << line;
    return line.size() > 13 ? line.substr(13) : line;
}

TEST(ProgramBlackBox, StartsServesAndSavesOnQuit) {
    const auto xdg = freshDir("prog");
    const auto cfgDir = xdg / "Tavrin710";
    Program prog(xdg);
    const std::string served = prog.until("serveur web : ");
    ASSERT_FALSE(served.empty());
    std::smatch m;
    const std::string servedText = text(served);
    const std::regex address(R"(serveur web : http://127\.0\.0\.1:(\d+)/\?k=([0-9a-f]{64}))");
    ASSERT_TRUE(std::regex_match(servedText, m, address)) << servedText;
    const auto port = static_cast<uint16_t>(std::stoi(m[1]));
    const std::string key = m[2];
    // The key is the configuration folder's, readable by its owner only.
    EXPECT_EQ(std::filesystem::status(cfgDir / "page.key").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_FALSE(prog.until("en service.").empty());

    // The start-up lines in order; the application log's lines come between them.
    const std::string http = servedText.substr(std::string("serveur web : ").size());
    const std::vector<std::string> startUp = {
        "=== démarrage 710 Tavrin2 2.2 ===",
        "instance unique OK",
        "config lue : " + (cfgDir / "config.json").string() + " (port= baud=38400)",
        servedText,
        "710 Tavrin2 2.2 démarré (" + http + ")",
        "ouverture de la fenêtre (Edge/Chrome)…",
        // BROWSER=none: nothing opened, so the console gives the address to open.
        "aucune fenêtre ouverte (BROWSER=none) : ouvrez " + http +
            " — en service. (gardez cette console ouverte)",
    };
    size_t next = 0;
    for (const auto& l : prog.lines)
        if (next < startUp.size() && text(l) == startUp[next]) ++next;
    EXPECT_EQ(next, startUp.size()) << "missing: " << startUp[std::min(next, startUp.size() - 1)];
    EXPECT_EQ(text(prog.lines.back()), startUp.back());

    std::string type;
    EXPECT_EQ(getStatus(port, "/", &type), 200);
    EXPECT_EQ(type, "text/html; charset=utf-8");
    EXPECT_EQ(getStatus(port, "/nope"), 404);

    // A second copy on the same folder retires.
    {
        Program second(xdg);
        EXPECT_FALSE(second
                         .until("Une autre instance est déjà en cours — fermez-la d'abord "
                                "(cette copie se retire).")
                         .empty());
        EXPECT_EQ(second.wait(), 0);
        for (const auto& l : second.lines) EXPECT_EQ(l.find("serveur web"), std::string::npos);
    }

    // The page's "quit" ends it; the shutdown writes config.json.
    EXPECT_FALSE(std::filesystem::exists(cfgDir / "config.json"));
    {
        test::WsTestClient page(port, key);
        ASSERT_TRUE(page.ok());
        ASSERT_TRUE(page.waitType("hello", 5s).has_value());
        page.send(nlohmann::json{{"t", "quit"}});
        EXPECT_EQ(prog.wait(), 0);
    }
    const auto cfg = nlohmann::json::parse(readText(cfgDir / "config.json"), nullptr, false);
    ASSERT_TRUE(cfg.is_object());
    EXPECT_EQ(cfg.size(), 6u);
    EXPECT_EQ(cfg["baud"], 38400);

    // The next start on the same folder keeps the key: an open page and the address it was
    // given reach the new copy too.
    {
        Program again(xdg);
        const std::string line = text(again.until("serveur web : "));
        ASSERT_TRUE(std::regex_match(line, m, address)) << line;
        EXPECT_EQ(m[2], key);
        test::WsTestClient page(static_cast<uint16_t>(std::stoi(m[1])), key);
        ASSERT_TRUE(page.waitType("hello", 5s).has_value());
        page.send(nlohmann::json{{"t", "quit"}});
        EXPECT_EQ(again.wait(), 0);
    }
    std::filesystem::remove_all(xdg);
}

// A port the user may not open says how to get the right, on the page and on the console. The
// tests run as root, which file modes do not stop; a read-only sysctl entry refuses writing to
// root too (EACCES), so the program's real open() meets the refusal a user outside the dialout
// group gets.
TEST(ProgramBlackBox, PortNotAllowedSaysTheFixOnThePageAndTheConsole) {
    const auto xdg = freshDir("prog-denied");
    Program prog(xdg);
    std::smatch m;
    const std::string served = text(prog.until("serveur web : "));
    ASSERT_TRUE(std::regex_search(served, m, std::regex(R"(:(\d+)/\?k=([0-9a-f]{64}))")));
    test::WsTestClient page(static_cast<uint16_t>(std::stoi(m[1])), m[2]);
    ASSERT_TRUE(page.waitType("hello", 5s).has_value());
    const std::string port = "/proc/sys/kernel/osrelease";
    page.send(nlohmann::json{{"t", "connect"}, {"port", port}, {"baud", 38400}});
    auto conn = page.waitType("conn", 5s, 0,
                              [](const nlohmann::json& c) { return c["d"].contains("error"); });
    ASSERT_TRUE(conn);
    EXPECT_EQ((*conn)["d"]["error"],
              std::string("ouverture impossible : ") + platform::kSerialAccessDenied);
    const std::string line = prog.until("Connexion CAT impossible");
    EXPECT_EQ(text(line),
              "Connexion CAT impossible sur " + port + " : " + platform::kSerialAccessDenied);
    EXPECT_TRUE(page.waitType("log", 5s, 0, [](const nlohmann::json& l) {
        return l["l"].get<std::string>().find("dialout") != std::string::npos;
    }));
    page.send(nlohmann::json{{"t", "quit"}});
    EXPECT_EQ(prog.wait(), 0);
    std::filesystem::remove_all(xdg);
}

TEST(ProgramInProcess, RunsUntilQuitThenShutsDown) {
    const auto dir = freshDir("run");
    RunOptions opt;
    opt.cfgDir = dir.string();
    opt.openBrowser = false;
    uint16_t port = 0;
    int status = -1;
    opt.onServing = [&](App& app) {
        port = app.port();
        status = getStatus(port, "/");
        const auto lines = app.log().lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "710 Tavrin2 2.2 démarré (" + app.address() + ")");
        std::thread([&app] {
            app.quitApp();
            app.quitApp();
        }).detach();
    };
    testing::internal::CaptureStdout();
    const int rc = runProgram(opt);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    EXPECT_NE(port, 0);
    EXPECT_EQ(status, 200);
    EXPECT_NE(out.find("instance unique OK"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "config.json"));  // saved by the shutdown
    std::filesystem::remove_all(dir);
}

// The report names the function that raised the error: the trace is taken on the failing thread
// before its stack unwinds, not after a catch in main.
TEST(ProgramCrash, ReportTracesTheFrameThatRaisedTheError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = freshDir("crash");
    RunOptions opt;
    opt.cfgDir = dir.string();
    opt.openBrowser = false;
    opt.onServing = [](App&) { throwFromDeepInside(); };
    // The report goes to the console; the death test reads standard error.
    const auto run = [&] {
        std::fflush(stdout);
        dup2(fileno(stderr), fileno(stdout));
        // On a thread of its own: the test's own frames would catch it on this one.
        std::thread([&] { runProgram(opt); }).join();
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                "PANIC: boum\n.*throwFromDeepInside.*"
                "une erreur a arrêté le programme");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tav

// The Windows program, cross-built, run under Wine and driven from the Linux side: console,
// configuration under %APPDATA%, page and WebSocket, the demonstration road, rigctl through
// Hamlib's own client, scope frames, the single-copy mutex, the quit; then a scripted radio
// behind a COM port that Wine maps to a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "pty_radio.h"
#include "running_program.h"
#include "wine_prefix.h"
#include "ws_test_client.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// Wine is slow to start a program, slower still on a loaded machine: every wait is generous.
constexpr auto kStart = 180s;
constexpr auto kReply = 30s;

uint16_t freeTcpPort() {
    boost::asio::io_context io;
    tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

std::string readText(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct HttpReply {
    int status = 0;
    std::string contentType, body, error;
};

HttpReply httpGet(uint16_t port, const std::string& target) {
    HttpReply out;
    boost::asio::io_context io;
    boost::beast::tcp_stream s(io);
    boost::beast::error_code ec;
    s.expires_after(kReply);
    s.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), ec);
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    if (!ec) http::write(s, req, ec);
    boost::beast::flat_buffer buf;
    http::response<http::string_body> res;
    if (!ec) http::read(s, buf, res, ec);
    if (ec) {
        out.error = ec.message();
        return out;
    }
    out.status = static_cast<int>(res.result_int());
    out.contentType = std::string(res[http::field::content_type]);
    out.body = res.body();
    return out;
}

bool isDemoUp(const Json& m) {
    return m["d"].value("connected", false) && m["d"].value("demo", false);
}

// Hamlib's Linux rigctl against the program's server: its output lines, in order.
std::vector<std::string> rigctl(uint16_t port, const std::vector<std::string>& cmds) {
    std::vector<std::string> args = {"-m", "2", "-r", "127.0.0.1:" + std::to_string(port)};
    args.insert(args.end(), cmds.begin(), cmds.end());
    std::string error;
    auto child = platform::startChild(TAV_RIGCTL, args, {}, error);
    EXPECT_TRUE(child) << error;
    std::vector<std::string> lines;
    if (!child) return lines;
    std::string line;
    while (child->readLine(line, kReply)) lines.push_back(line);
    auto status = child->waitExit(kReply);
    EXPECT_EQ(status, std::optional<int>(0)) << "rigctl " << testing::PrintToString(cmds);
    return lines;
}

class WineSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = new WinePrefix(TAV_WINE);
        std::string error;
        if (!prefix->init(600s, error)) initError = new std::string(error);
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
        delete initError;
        initError = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(initError, nullptr) << "Wine prefix: " << *initError;
        ASSERT_TRUE(fs::exists(TAV_WINDOWS_EXE)) << TAV_WINDOWS_EXE << " not built";
    }

    static fs::path configFile() { return prefix->appData() / "Tavrin710" / "config.json"; }

    static void writeConfig(const Json& cfg) {
        fs::create_directories(configFile().parent_path());
        std::ofstream(configFile()) << cfg.dump();  // one line: the program's own is indented
    }

    static std::unique_ptr<RunningProgram> start() {
        return std::make_unique<RunningProgram>(
            prefix->wine(), std::vector<std::string>{TAV_WINDOWS_EXE}, prefix->env());
    }

    // Waits for the program's end, reading what it still prints.
    static std::optional<int> ended(RunningProgram& p, std::chrono::seconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto st = p.process().waitExit(200ms)) {
                p.waitLine("\n", 1s);
                return st;
            }
            p.waitLine("\n", 100ms);
        }
        return std::nullopt;
    }

    static WinePrefix* prefix;
    static std::string* initError;
};

WinePrefix* WineSmoke::prefix = nullptr;
std::string* WineSmoke::initError = nullptr;

std::string dumpLines(const RunningProgram& p) {
    std::string all;
    for (const auto& l : p.lines) all += "  " + l + "\n";
    return all;
}

TEST_F(WineSmoke, DemonstrationRoadRigctlScopeSingleCopyAndQuit) {
    const uint16_t rigPort = freeTcpPort();
    writeConfig({{"rigctlOn", true}, {"rigctlPort", rigPort}, {"autoConnect", false}});
    const std::string before = readText(configFile());

    auto prog = start();
    ASSERT_TRUE(prog->started());
    ASSERT_TRUE(prog->waitLine("=== démarrage 710 Tavrin2", kStart)) << dumpLines(*prog);
    ASSERT_TRUE(prog->waitLine("instance unique OK", kReply)) << dumpLines(*prog);
    // The configuration is read from the prefix's %APPDATA%, as Windows names it.
    auto cfgLine = prog->waitLine("config lue : ", kReply);
    ASSERT_TRUE(cfgLine) << dumpLines(*prog);
    const std::string cfgWin = prefix->appDataWindows() + "\\Tavrin710\\config.json";
    EXPECT_NE(cfgLine->find("config lue : " + cfgWin + " (port= baud="), std::string::npos)
        << *cfgLine;
    const uint16_t port = prog->waitPort(kReply);
    ASSERT_NE(port, 0) << dumpLines(*prog);
    ASSERT_TRUE(prog->waitLine("— en service.", kReply)) << dumpLines(*prog);
    // BROWSER=none: the address is given, nothing is started.
    EXPECT_TRUE(
        prog->saw("fenêtre : si rien ne s'ouvre, ouvre ton navigateur et va à http://127.0.0.1:"));
    EXPECT_FALSE(prog->saw("fenêtre : essai"));

    // The page files, from the table built into the .exe.
    const HttpReply root = httpGet(port, "/");
    ASSERT_EQ(root.status, 200) << root.error;
    EXPECT_NE(root.contentType.find("text/html"), std::string::npos) << root.contentType;
    EXPECT_NE(root.body.find("<html"), std::string::npos);
    const HttpReply missing = httpGet(port, "/no-such-file.js");
    EXPECT_EQ(missing.status, 404) << missing.error;

    EXPECT_FALSE(WsTestClient(port, "").ok()) << "a socket without the page's key";
    WsTestClient a(port, prog->pageKey());
    ASSERT_TRUE(a.ok()) << "WebSocket handshake on /ws";
    auto hello = a.waitType("hello", kReply);
    ASSERT_TRUE(hello);
    EXPECT_TRUE((*hello)["tables"]["bands"].is_array()) << (*hello)["tables"].dump().substr(0, 200);
    EXPECT_FALSE((*hello)["conn"].value("connected", true));

    // A second copy finds the named mutex taken and retires without serving.
    {
        auto second = start();
        ASSERT_TRUE(second->started());
        EXPECT_TRUE(second->waitLine(
            "Une autre instance est déjà en cours — fermez-la d'abord (cette copie se retire).",
            kStart))
            << dumpLines(*second);
        EXPECT_EQ(ended(*second, kStart), std::optional<int>(0));
        EXPECT_FALSE(second->saw("serveur web"));
    }

    // The demonstration radio: its state arrives as updates, and scope frames flow.
    size_t mark = a.count();
    a.send(Json{{"t", "demo"}});
    ASSERT_TRUE(a.waitType("conn", kReply, mark, isDemoUp));
    EXPECT_TRUE(a.waitType("upd", kReply, mark,
                           [](const Json& m) { return m["d"].value("freqA", 0) == 3645000; }));
    EXPECT_TRUE(a.waitType("conn", kReply, mark,
                           [](const Json& m) { return m["d"].value("alive", false); }));
    const auto framesBy = std::chrono::steady_clock::now() + kReply;
    while (a.binaryTimes().size() < 10 && std::chrono::steady_clock::now() < framesBy)
        std::this_thread::sleep_for(100ms);
    EXPECT_GE(a.binaryTimes().size(), 10u) << "scope frames";

    // A setting from one page comes back to every page.
    WsTestClient b(port, prog->pageKey());
    ASSERT_TRUE(b.waitType("hello", kReply));
    mark = b.count();
    a.send(R"({"t":"set","k":"freqA","v":7074000})");
    EXPECT_TRUE(b.waitType("upd", kReply, mark,
                           [](const Json& m) { return m["d"].value("freqA", 0) == 7074000; }));

    // rigctl, from Hamlib's own client on the Linux side.
    mark = b.count();
    const auto out = rigctl(rigPort, {"f", "F", "14074000", "f", "m", "t"});
    ASSERT_GE(out.size(), 4u) << testing::PrintToString(out);
    EXPECT_EQ(out[0], "7074000");
    EXPECT_EQ(out[1], "14074000");
    const char* const modes[] = {"LSB",  "USB",   "CW",     "CWR",    "AM",   "FM",
                                 "RTTY", "RTTYR", "PKTLSB", "PKTUSB", "PKTFM"};
    EXPECT_NE(std::find(std::begin(modes), std::end(modes), out[2]), std::end(modes)) << out[2];
    EXPECT_EQ(out.back(), "0");  // not transmitting
    EXPECT_TRUE(b.waitType("upd", kReply, mark,
                           [](const Json& m) { return m["d"].value("freqA", 0) == 14074000; }));

    // The page asks to quit: an orderly end that writes the configuration back, indented.
    a.send(Json{{"t", "quit"}});
    EXPECT_EQ(ended(*prog, kStart), std::optional<int>(0)) << dumpLines(*prog);
    const std::string after = readText(configFile());
    EXPECT_NE(after, before);
    const Json saved = Json::parse(after, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << after;
    EXPECT_EQ(saved.value("rigctlPort", 0), rigPort);
    EXPECT_NE(after.find("\n  \"rigctlPort\""), std::string::npos) << after;
}

// A scripted FT-710 on a pseudo-terminal that Wine shows the program as COM5.
TEST_F(WineSmoke, RadioBehindAComPortMappedToAPseudoTerminal) {
    PtyRadio radio([](const std::string& cmd) -> std::string {
        if (cmd == "ID") return "ID0650;";
        if (cmd == "FA") return "FA014074000;";
        if (cmd == "FB") return "FB014100000;";
        if (cmd == "MD0") return "MD02;";
        if (cmd == "IF") return "IF001014074000+000000200000;";
        if (cmd == "TX") return "TX0;";
        if (cmd == "SM0") return "SM0050;";
        return {};
    });
    ASSERT_TRUE(radio.ok());
    std::string error;
    ASSERT_TRUE(prefix->mapDevice("com5", radio.slaveName(), error)) << error;
    writeConfig({{"rigctlOn", false}, {"port", "COM5"}, {"baud", 38400}, {"autoConnect", true}});

    auto prog = start();
    const uint16_t port = prog->waitPort(kStart);
    ASSERT_NE(port, 0) << dumpLines(*prog);
    WsTestClient page(port, prog->pageKey());
    ASSERT_TRUE(page.waitType("hello", kReply));
    auto alive = page.waitType("conn", kStart, 0, [](const Json& m) {
        return m["d"].value("port", "") == "COM5" && m["d"].value("alive", false);
    });
    ASSERT_TRUE(alive) << dumpLines(*prog);
    EXPECT_EQ((*alive)["d"].value("baud", 0), 38400);
    EXPECT_TRUE(radio.waitFor(
        [](const std::vector<std::string>& c) {
            return std::find(c.begin(), c.end(), "IF") != c.end();
        },
        kReply));

    // The port list through SetupAPI and the serial-device map: what Wine offers varies, the
    // answer must come.
    size_t mark = page.count();
    page.send(Json{{"t", "ports"}});
    auto ports = page.waitType("ports", kReply, mark);
    ASSERT_TRUE(ports);
    EXPECT_TRUE((*ports)["list"].is_array()) << ports->dump();

    page.send(R"({"t":"set","k":"freqA","v":7074000})");
    EXPECT_TRUE(radio.waitFor(
        [](const std::vector<std::string>& c) {
            return std::find(c.begin(), c.end(), "FA007074000") != c.end();
        },
        kReply))
        << testing::PrintToString(radio.commands());

    page.send(Json{{"t", "quit"}});
    EXPECT_EQ(ended(*prog, kStart), std::optional<int>(0)) << dumpLines(*prog);
}

bool rigctlListening(uint16_t port) {
    boost::asio::io_context io;
    tcp::socket s(io);
    boost::system::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    return !ec;
}

// A new version dropped beside the running one takes its place: the running file is renamed
// while it runs, the new one moved in and started, the old copy ends. The new copy shares the
// console, so its lines come through the same pipe.
TEST_F(WineSmoke, UpdateSwapsTheRunningProgramForTheNewFile) {
    const fs::path folder = prefix->dir() / "drive_c" / "Tavrin";
    fs::create_directories(folder);
    const fs::path self = folder / "tavrin710.exe";
    fs::copy_file(TAV_WINDOWS_EXE, self, fs::copy_options::overwrite_existing);
    const uint16_t rigPort = freeTcpPort();
    writeConfig({{"rigctlOn", true}, {"rigctlPort", rigPort}, {"autoConnect", false}});

    RunningProgram prog(prefix->wine(), std::vector<std::string>{self.string()}, prefix->env());
    const uint16_t oldPort = prog.waitPort(kStart);
    ASSERT_NE(oldPort, 0) << dumpLines(prog);
    const std::string key = prog.pageKey();
    WsTestClient oldPage(oldPort, key);
    ASSERT_TRUE(oldPage.waitType("hello", kReply));

    // Copied under another name first: the watcher must see the file whole.
    const fs::path fresh = folder / "tavrin710.new.exe";
    fs::copy_file(TAV_WINDOWS_EXE, folder / "copying.tmp", fs::copy_options::overwrite_existing);
    fs::rename(folder / "copying.tmp", fresh);

    EXPECT_TRUE(oldPage.waitType("log", kStart, 0, [](const Json& m) {
        return m["l"] == "Mise à jour détectée : installation de tavrin710.new.exe";
    }));
    ASSERT_TRUE(prog.waitLine("=== démarrage 710 Tavrin2", kStart)) << dumpLines(prog);
    const uint16_t newPort = prog.waitPort(kStart);
    ASSERT_NE(newPort, 0) << dumpLines(prog);
    EXPECT_NE(newPort, oldPort);
    EXPECT_EQ(prog.pageKey(), key) << "the page's address keeps its key across the update";
    EXPECT_EQ(prog.process().waitExit(kStart), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(folder / "tavrin710.old.exe"));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(self), fs::file_size(TAV_WINDOWS_EXE));

    // The new copy serves the page (with the key it had) and rigctl, and quits when asked.
    {
        WsTestClient page(newPort, key);
        ASSERT_TRUE(page.waitType("hello", kReply));
        EXPECT_EQ(rigctl(rigPort, {"f"}).size(), 1u);
        page.send(Json{{"t", "quit"}});
        const auto deadline = std::chrono::steady_clock::now() + kStart;
        while (rigctlListening(rigPort) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(rigctlListening(rigPort)) << "the new version did not quit";
    }
    prefix->killAll();
}

}  // namespace
}  // namespace tav::test

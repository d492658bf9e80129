// The program's life on the desktop, run as a process: one copy at a time, the idle quit, the
// radio left in receive however the program ends, and the self-update.
#include "app_fixture.h"
#include "pty_radio.h"
#include "running_program.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

#include "util/strf.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers what the link needs to be alive; reports transmit until told "TX0;".
struct KeyedRadio {
    // Declared before the radio so that it exists before the script can read it and outlives it.
    // Atomic, because the test sets it while the script answers commands.
    std::atomic<bool> transmitting{false};
    PtyRadio radio{[this](const std::string& cmd) -> std::string {
        if (cmd == "ID") return "ID0650;";
        if (cmd == "FA") return "FA014074000;";
        if (cmd == "FB") return "FB014100000;";
        if (cmd == "MD0") return "MD02;";
        if (cmd == "IF") return "IF001014074000+000000200000;";
        if (cmd == "TX") return transmitting ? "TX1;" : "TX0;";
        if (cmd == "SM0") return "SM0050;";
        // "TX0" is an order, not the "TX" query: it clears the flag and falls through to the empty
        // reply, as does a command the script doesn't list.
        if (cmd == "TX0") transmitting = false;
        return {};
    }};

    size_t count(const std::string& cmd) const {
        // The match is on the whole command, so counting "TX" leaves out "TX0".
        auto c = radio.commands();
        return static_cast<size_t>(std::count(c.begin(), c.end(), cmd));
    }
    // Keyed, and the program has read it back at least once.
    bool keyedAndSeen() {
        transmitting = true;
        // Taken after the flag is raised, so polls beyond this count are answered "TX1;". Two more
        // are awaited because the answer to the first may still be on its way when it is counted:
        // with 7 before, the wait ends at 9.
        const size_t before = count("TX");
        return radio.waitFor(
            [&](const std::vector<std::string>& c) {
                return static_cast<size_t>(std::count(c.begin(), c.end(), "TX")) >= before + 2;
            },
            15s);
    }
};

uint16_t freeTcpPort() {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes on return, which releases the
    // number for the program to bind.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

class Lifetime : public ::testing::Test {
protected:
    void SetUp() override { home_ = freshDir("life"); }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(home_, ec);
    }

    fs::path configFile() const { return home_ / "Tavrin710" / "config.json"; }

    // rigctl off unless asked for: copies running side by side must not fight for its port.
    void writeConfig(Json cfg) {
        // Defaults fill in only missing keys, so a test's own values win. writeConfig({}) passes a
        // null value: contains() is false on it, and the first assignment turns it into an object.
        if (!cfg.contains("rigctlOn")) cfg["rigctlOn"] = false;
        if (!cfg.contains("autoConnect")) cfg["autoConnect"] = false;
        fs::create_directories(configFile().parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a program is started on it.
        std::ofstream(configFile()) << cfg.dump(2);
    }

    Json radioConfig(const KeyedRadio& r) {
        // autoConnect is set here because writeConfig would otherwise fill in false and the
        // program would leave the radio's port closed at start.
        return Json{{"port", r.radio.slaveName()}, {"baud", 38400}, {"autoConnect", true}};
    }

    fs::path home_;
};

// With 0ms this is a plain "has it ended yet" check. The status is written only once the process
// has ended, so a caller's initial -1 survives a timeout.
bool processGone(platform::ChildProcess& p, std::chrono::milliseconds within,
                 int* status = nullptr) {
    auto st = p.waitExit(within);
    if (st && status) *status = *st;
    return st.has_value();
}

TEST_F(Lifetime, SecondCopyRetiresWhileTheFirstKeepsServing) {
    writeConfig({});
    RunningProgram first(TAV_PROGRAM, home_);
    const uint16_t port = first.waitPort();
    ASSERT_NE(port, 0);

    // Sharing home_ with the first copy is what makes this one a duplicate.
    RunningProgram second(TAV_PROGRAM, home_);
    const auto retire = second.waitLine(
        "Une autre instance est déjà en cours — fermez-la d'abord (cette copie se retire).", 15s);
    ASSERT_TRUE(retire);
    // The clock starts when the message is read, so the bounds below measure how long the retiring
    // copy lingers after its message, not its start-up.
    const auto said = Clock::now();
    int status = -1;
    ASSERT_TRUE(processGone(second.process(), 15s, &status));
    EXPECT_EQ(status, 0) << second.rest();
    const auto waited = Clock::now() - said;
    EXPECT_GE(waited, 2500ms);
    EXPECT_LE(waited, 8s);
    EXPECT_FALSE(second.saw("serveur web"));

    // Being alive is not enough: the first copy must also still greet a page and obey its "quit".
    EXPECT_FALSE(processGone(first.process(), 0ms));
    WsTestClient page(port, first.pageKey());
    ASSERT_TRUE(page.ok());
    EXPECT_TRUE(page.waitType("hello", 5s));
    page.send(Json{{"t", "quit"}});
    EXPECT_TRUE(processGone(first.process(), 15s));
}

TEST_F(Lifetime, LastPageLeavingEndsTheProgramAfterAReloadIsRidden) {
    writeConfig({});
    RunningProgram prog(TAV_PROGRAM, home_);
    const uint16_t port = prog.waitPort();
    ASSERT_NE(port, 0);
    // With the file gone, finding it again at the end proves that the shutdown wrote it.
    fs::remove(configFile());

    // Nothing ends a program whose window never connected.
    std::this_thread::sleep_for(4s);
    EXPECT_FALSE(processGone(prog.process(), 0ms));

    // A reload: the page leaves and is back within a second.
    auto page = std::make_unique<WsTestClient>(port, prog.pageKey());
    ASSERT_TRUE(page->waitType("hello", 5s));
    page.reset();
    std::this_thread::sleep_for(500ms);
    page = std::make_unique<WsTestClient>(port, prog.pageKey());
    ASSERT_TRUE(page->waitType("hello", 5s));
    // Longer than the 2.5 s minimum checked at the end, counted from a page that is back: a
    // countdown left over from the first departure would show up here as an ended program.
    std::this_thread::sleep_for(4s);
    EXPECT_FALSE(processGone(prog.process(), 0ms));

    page.reset();
    const auto left = Clock::now();
    int status = -1;
    ASSERT_TRUE(processGone(prog.process(), 20s, &status));
    EXPECT_EQ(status, 0) << prog.rest();
    EXPECT_GE(Clock::now() - left, 2500ms);
    prog.waitLine("\n", 2s);  // collect what is left
    EXPECT_TRUE(prog.saw("fenêtre fermée (plus aucun client) — arrêt propre"));
    // Exceptions are off, so text that isn't valid JSON gives a discarded value and fails the
    // is_object check instead of throwing.
    const Json saved = Json::parse(readText(configFile()), nullptr, false);
    EXPECT_TRUE(saved.is_object());
}

TEST_F(Lifetime, RigctlClientKeepsTheProgramUntilItLeaves) {
    const uint16_t rigPort = freeTcpPort();
    writeConfig({{"rigctlOn", true}, {"rigctlPort", rigPort}});
    RunningProgram prog(TAV_PROGRAM, home_);
    const uint16_t port = prog.waitPort();
    ASSERT_NE(port, 0);

    // The page connects first so that its departure can later be the event that would end the
    // program if no rigctl client were there.
    auto page = std::make_unique<WsTestClient>(port, prog.pageKey());
    ASSERT_TRUE(page->waitType("hello", 5s));
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket rig(io);
    boost::system::error_code ec;
    // The rigctl port may open later than the page's, so the connection is retried every 100 ms
    // for up to 10 s. A failed attempt leaves the socket open; closing it lets the next connect
    // start from a new one. After the loop, ec holds the last attempt's result.
    for (auto until = Clock::now() + 10s; Clock::now() < until;
         std::this_thread::sleep_for(100ms)) {
        rig.connect({boost::asio::ip::make_address("127.0.0.1"), rigPort}, ec);
        if (!ec) break;
        rig.close();
    }
    ASSERT_FALSE(ec) << ec.message();
    // Served, so counted.
    boost::asio::write(rig, boost::asio::buffer(std::string("f\n")), ec);
    char reply[64];
    // The reply's content doesn't matter; its arrival shows that the program has accepted and
    // served this client, which must be so before the page leaves.
    rig.read_some(boost::asio::buffer(reply), ec);
    ASSERT_FALSE(ec) << ec.message();

    page.reset();
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(processGone(prog.process(), 0ms));

    // Now the last client of either kind is gone, and the same delay of at least 2.5 s must run
    // from this moment rather than from the page's departure.
    rig.close();
    const auto left = Clock::now();
    ASSERT_TRUE(processGone(prog.process(), 20s));
    EXPECT_GE(Clock::now() - left, 2500ms);
}

// However the program is asked to end, the radio is back in receive before the port closes.
TEST_F(Lifetime, EndingWhileTransmittingPutsTheRadioInReceive) {
    // One way of asking the program to end; the captureless lambdas below convert to the plain
    // function pointer.
    struct Way {
        const char* name;
        void (*ask)(platform::ChildProcess&, WsTestClient&);
    };
    const Way ways[] = {
        {"page quit",
         [](platform::ChildProcess&, WsTestClient& p) {
             p.send(Json{{"t", "quit"}});
         }},
        {"SIGTERM", [](platform::ChildProcess& c, WsTestClient&) { EXPECT_TRUE(c.terminate()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets its own radio and its own program, so the "TX0" count starts from zero and
        // the flag from receive.
        KeyedRadio r;
        ASSERT_TRUE(r.radio.ok());
        writeConfig(radioConfig(r));
        RunningProgram prog(TAV_PROGRAM, home_);
        const uint16_t port = prog.waitPort();
        ASSERT_NE(port, 0);
        WsTestClient page(port, prog.pageKey());
        ASSERT_TRUE(page.waitType("hello", 5s));
        ASSERT_TRUE(r.keyedAndSeen());
        // Removed while the program runs, so the file parsed below can only come from the
        // shutdown, which must still know the configured port.
        fs::remove(configFile());

        way.ask(prog.process(), page);
        int status = -1;
        ASSERT_TRUE(processGone(prog.process(), 20s, &status));
        EXPECT_EQ(status, 0) << prog.rest();
        EXPECT_GE(r.count("TX0"), 1u);
        // Only the script's "TX0" branch clears this flag, so false means the order reached the
        // radio.
        EXPECT_FALSE(r.transmitting);
        const Json saved = Json::parse(readText(configFile()), nullptr, false);
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved.value("port", ""), r.radio.slaveName());
    }
}

// The program runs from a copy of its own, so that its folder can take update files.
class Update : public Lifetime {
protected:
    void SetUp() override {
        // The base set-up comes first because bin_ lies inside the home_ it creates; its teardown
        // then removes the program's copy too.
        Lifetime::SetUp();
        bin_ = home_ / "bin";
        fs::create_directories(bin_);
        self_ = bin_ / "tavrin710";
        fs::copy_file(TAV_PROGRAM, self_);
        fs::permissions(self_, kMode);
        // Kept so that the tests can tell by size which version a file holds.
        original_ = fs::file_size(self_);
    }

    // Mode 0755: only the owner may write, unlike the group-writable file the update is expected
    // to refuse.
    static constexpr fs::perms kMode = fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec;
    fs::path bin_, self_;
    uintmax_t original_ = 0;
    fs::path fresh() const { return bin_ / "tavrin710.new"; }
    fs::path old() const { return bin_ / "tavrin710.old"; }
};

TEST_F(Update, StableNewVersionIsSwappedInAfterTheRadioIsInReceive) {
    KeyedRadio r;
    ASSERT_TRUE(r.radio.ok());
    writeConfig(radioConfig(r));
    RunningProgram prog(self_.string(), home_);
    ASSERT_NE(prog.waitPort(), 0);
    ASSERT_TRUE(r.keyedAndSeen());

    // The new version: the same program with a marker appended, copied in without execute
    // permission, as a download would leave it.
    fs::copy_file(TAV_PROGRAM, fresh());
    // The extra 11 bytes make the new file's size differ from the original's, which the checks
    // after the swap rely on.
    std::ofstream(fresh(), std::ios::app) << "new version";
    fs::permissions(fresh(), fs::perms::owner_read | fs::perms::owner_write);
    // Measured now, because the swap moves the file away from this name.
    const auto freshSize = fs::file_size(fresh());

    int status = -1;
    ASSERT_TRUE(processGone(prog.process(), 30s, &status));
    EXPECT_EQ(status, 0) << prog.rest();
    EXPECT_GE(r.count("TX0"), 1u);
    EXPECT_FALSE(fs::exists(fresh()));
    ASSERT_TRUE(fs::exists(old()));
    EXPECT_EQ(fs::file_size(old()), original_);
    EXPECT_EQ(fs::file_size(self_), freshSize);

    // The new version starts in its place and does not retire for the old one's lock.
    const auto started = prog.waitLine("instance unique OK", 15s);
    // The new version writes to the same console, so its lines still arrive through prog although
    // the process prog launched has ended.
    EXPECT_FALSE(prog.saw("cette copie se retire"));
    ASSERT_TRUE(started);
    const uint16_t port = prog.waitPort();
    ASSERT_NE(port, 0);
    {
        WsTestClient page(port, prog.pageKey());
        ASSERT_TRUE(page.waitType("hello", 5s));
        page.send(Json{{"t", "quit"}});
    }
    bool ended = false;
    // prog.process() is the old process, already gone, so the new one's end is seen from outside:
    // a page connection is tried every 200 ms until it fails, for up to 20 s.
    for (auto until = Clock::now() + 20s; !ended && Clock::now() < until;
         std::this_thread::sleep_for(200ms))
        ended = !WsTestClient(port, prog.pageKey()).ok();
    EXPECT_TRUE(ended);
}

// Files that must not be installed: still growing, empty, or writable by others.
TEST_F(Update, UnsettledOrForeignNewFilesAreLeftAlone) {
    writeConfig({});
    RunningProgram prog(self_.string(), home_);
    const uint16_t port = prog.waitPort();
    ASSERT_NE(port, 0);
    const std::string notice = "Mise à jour ignorée : tavrin710.new";

    struct Case {
        const char* name;
        bool grows;
        size_t bytes;
        fs::perms mode;
        // Whether the console must name the file as ignored; the growing and the empty file are
        // passed over in silence.
        bool noticed;
    };
    const Case cases[] = {
        {"growing", true, 4096, fs::perms::owner_read | fs::perms::owner_write, false},
        {"empty", false, 0, fs::perms::owner_read | fs::perms::owner_write, false},
        {"group-writable", false, 4096,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(fresh()) << std::string(c.bytes, 'x');
        fs::permissions(fresh(), c.mode);
        std::atomic<bool> stop{false};
        // Started for each case, but it returns at once unless the case grows. It holds references
        // to c and stop, so it must be joined before the iteration ends.
        std::thread grower([&] {
            while (c.grows && !stop) {
                // An append every 300 ms puts about five of them into a 1.5 s wait, so the size
                // differs between the two ends of a look.
                std::ofstream(fresh(), std::ios::app) << std::string(65536, 'y');
                std::this_thread::sleep_for(300ms);
            }
        });
        // Two full looks (3 s poll, 1.5 s wait) and some.
        std::this_thread::sleep_for(10s);
        stop = true;
        grower.join();

        EXPECT_TRUE(fs::exists(fresh()));
        EXPECT_FALSE(fs::exists(old()));
        EXPECT_EQ(fs::file_size(self_), original_);
        EXPECT_FALSE(processGone(prog.process(), 0ms));
        prog.waitLine("\n", 200ms);  // collect the console so far
        // Exactly one notice is expected although the sleep covers two looks, so the same file
        // must not be reported again on the second.
        const auto notices =
            std::count_if(prog.lines.begin(), prog.lines.end(),
                          [&](const auto& l) { return l.find(notice) != std::string::npos; });
        EXPECT_EQ(notices, c.noticed ? 1 : 0);
        // Cleared so that the next case counts only its own notices. The pause after the removal
        // outlasts the 3 s poll, so the next file is met as a new one.
        prog.lines.clear();
        fs::remove(fresh());
        std::this_thread::sleep_for(3500ms);  // the watcher sees it gone
    }

    WsTestClient page(port, prog.pageKey());
    ASSERT_TRUE(page.waitType("hello", 5s));
    page.send(Json{{"t", "quit"}});
    EXPECT_TRUE(processGone(prog.process(), 20s));
}

}  // namespace
}  // namespace tav::test

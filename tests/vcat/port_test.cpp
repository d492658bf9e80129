// The virtual port as a client program meets it: a pseudo-terminal reached through the link,
// answered from an engine over the simulated radio; the link's life and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include "cat/engine.h"
#include "platform/pty.h"
#include "platform/serial.h"
#include "pty_radio.h"
#include "sim/sim_radio.h"
#include "vcat/port.h"
#include "support/eventually.h"

namespace tav::vcat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tav::test::eventually;

fs::path freshDir() {
    static int n = 0;
    auto dir =
        fs::temp_directory_path() /
        ("tav-vcat-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
         "-" + std::to_string(n++));
    fs::create_directories(dir);
    return dir;
}

// A client program on the link: writes commands, reads answers up to a number of ";".
struct ClientProgram {
    std::unique_ptr<ByteStream> line;
    std::string error;

    explicit ClientProgram(const std::string& path) {
        line = platform::openSerial(path, 38400, false, false, error);
    }
    std::string talk(const std::string& cmds, int answers) {
        EXPECT_EQ(line->write(cmds), "");
        return read(answers);
    }
    std::string read(int answers, std::chrono::milliseconds within = 3s) {
        std::string got;
        char buf[256];
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::count(got.begin(), got.end(), ';') < answers &&
               std::chrono::steady_clock::now() < end) {
            ReadResult r = line->read(buf, sizeof buf);
            if (r.failed()) break;
            got.append(buf, r.n);
        }
        return got;
    }
};

class VirtualPort : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDir();
        link_ = (dir_ / "cat-port").string();
        engine_ = std::make_shared<Engine>(std::make_unique<SimRadio>(), "demo", 38400, true);
        engine_->start();
        ASSERT_TRUE(eventually([&] { return engine_->snapshot().contains("modeA"); }, 15s));
    }
    void TearDown() override {
        if (port_) port_->stop();
        engine_->close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void open() {
        std::string error;
        auto stream = platform::openVirtualPort(link_, error);
        ASSERT_TRUE(stream) << error;
        PortHooks hooks;
        hooks.logf = [this](const std::string& l) { logs_.push_back(l); };
        hooks.clientLeft = [this] { ++left_; };
        port_ = std::make_unique<Port>(
            std::move(stream), [this] { return engine_; }, hooks);
        ASSERT_TRUE(port_->start());
    }

    fs::path dir_;
    std::string link_;
    std::shared_ptr<Engine> engine_;
    std::unique_ptr<Port> port_;
    std::vector<std::string> logs_;  // written by the port's thread, read after stop()
    std::atomic<int> left_{0};
};

TEST_F(VirtualPort, ClientQueriesSetsAndIsUnkeyedWhenItLeaves) {
    open();
    ClientProgram client(link_);
    ASSERT_TRUE(client.line) << client.error;

    // several commands in one write, answered in order; a set says nothing and is in the
    // state at once, for the next query
    EXPECT_EQ(client.talk("FA;FA014074000;MD02;FA;", 2), "FA003645000;FA014074000;");
    EXPECT_EQ(engine_->snapshot()["freqA"], 14074000);
    EXPECT_EQ(client.talk("MD0;", 1), "MD02;");
    EXPECT_TRUE(
        eventually([&] { return client.talk("IF;", 1) == "IF001014074000+000000200000;"; }));

    // garbage is refused, and the port goes on
    EXPECT_EQ(client.talk("fa;\x01\x02;FB;", 3), "?;?;FB003700000;");

    // a command the program does not know reaches the radio, and its answer comes back
    EXPECT_EQ(client.talk("EX0506;", 1), "EX05063;");

    EXPECT_EQ(client.talk("TX1;TX;", 1), "TX1;");
    EXPECT_TRUE(engine_->txOn());
    EXPECT_TRUE(port_->clientPresent());
    client.line->close();  // the client program ends while transmitting
    EXPECT_TRUE(eventually([&] { return !engine_->txOn(); }));
    EXPECT_TRUE(eventually([&] { return left_ == 1; }));
    EXPECT_FALSE(port_->clientPresent());

    // the next client finds the port as before
    ClientProgram next(link_);
    ASSERT_TRUE(next.line) << next.error;
    EXPECT_EQ(next.talk("TX;FA;", 2), "TX0;FA014074000;");
}

TEST_F(VirtualPort, StopUnkeysAndRemovesTheLink) {
    open();
    ASSERT_TRUE(fs::is_symlink(link_));
    const fs::path target = fs::read_symlink(link_);
    EXPECT_TRUE(target.string().starts_with("/dev/pts/")) << target;
    ClientProgram client(link_);
    ASSERT_TRUE(client.line) << client.error;
    EXPECT_EQ(client.talk("TX1;TX;", 1), "TX1;");
    port_->stop();
    EXPECT_TRUE(eventually([&] { return !engine_->txOn(); }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
    // the client's line is dead, not hanging
    EXPECT_EQ(client.read(1, 500ms), "");
}

// What sits at the path decides: a link an earlier run left is replaced, anything else is left
// alone and refused with the reason.
TEST_F(VirtualPort, OnlyItsOwnLinkIsReplaced) {
    fs::create_symlink("/dev/pts/9999", link_);
    open();
    EXPECT_NE(fs::read_symlink(link_), "/dev/pts/9999");
    port_->stop();
    port_.reset();

    const fs::path elsewhere = dir_ / "mine.txt";
    std::ofstream(elsewhere) << "keep";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"regular file", [&] { std::ofstream(link_) << "keep"; }},
        {"link elsewhere", [&] { fs::create_symlink(elsewhere, link_); }},
        {"directory", [&] { fs::create_directory(link_); }},
    };
    for (const auto& c : cases) {
        c.make();
        std::string error;
        EXPECT_EQ(platform::openVirtualPort(link_, error), nullptr) << c.name;
        EXPECT_NE(error.find(link_), std::string::npos) << error;
        EXPECT_TRUE(fs::exists(fs::symlink_status(link_))) << c.name;
        std::error_code ec;
        fs::remove_all(link_, ec);
    }
    std::ifstream in(elsewhere);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

// With no engine (no radio, no demonstration) every command is refused at once.
TEST_F(VirtualPort, NoRadioRefusesEverything) {
    std::string error;
    auto stream = platform::openVirtualPort(link_, error);
    ASSERT_TRUE(stream) << error;
    port_ = std::make_unique<Port>(
        std::move(stream), [] { return std::shared_ptr<Engine>(); },
        PortHooks{[](const std::string&) {}, [] {}});
    ASSERT_TRUE(port_->start());
    ClientProgram client(link_);
    ASSERT_TRUE(client.line) << client.error;
    EXPECT_EQ(client.talk("FA;TX1;", 2), "?;?;");
}

// Behind the engine a radio on a serial line (a pseudo-terminal): what the program does not
// know goes to it on the wire and its answer comes back, and the client's transmission ends on
// the wire when the client goes.
TEST(VirtualPortOnARadio, PassesUnknownCommandsAndUnkeysOnTheWire) {
    std::atomic<bool> keyed{false};
    test::PtyRadio radio([&](const std::string& cmd) -> std::string {
        if (cmd == "TX1" || cmd == "TX0") keyed = cmd == "TX1";
        if (cmd == "ID") return "ID0800;";
        if (cmd == "FA") return "FA014074000;";
        if (cmd == "FB") return "FB007074000;";
        if (cmd == "MD0") return "MD02;";
        if (cmd == "IF") return "IF001014074000+000000200000;";
        if (cmd == "TX") return keyed ? "TX1;" : "TX0;";
        if (cmd == "SM0") return "SM0050;";
        if (cmd == "DA") return "DA0505;";  // a query the program never makes
        if (cmd.starts_with("RM")) return cmd + "000;";
        return {};
    });
    ASSERT_TRUE(radio.ok());
    std::string error;
    auto line = platform::openSerial(radio.slaveName(), 38400, false, false, error);
    ASSERT_TRUE(line) << error;
    auto engine = std::make_shared<Engine>(std::move(line), radio.slaveName(), 38400, false);
    engine->start();
    ASSERT_TRUE(eventually([&] { return engine->snapshot().contains("modeA"); }));

    const fs::path dir = freshDir();
    const std::string link = (dir / "cat-port").string();
    auto stream = platform::openVirtualPort(link, error);
    ASSERT_TRUE(stream) << error;
    Port port(
        std::move(stream), [&] { return engine; }, PortHooks{[](const std::string&) {}, [] {}});
    ASSERT_TRUE(port.start());
    {
        ClientProgram client(link);
        ASSERT_TRUE(client.line) << client.error;
        EXPECT_EQ(client.talk("DA;FA;", 2), "DA0505;FA014074000;");
        EXPECT_EQ(client.talk("KY CQ TEST;TX1;", 0), "");
        const auto said = [&](const std::string& c) {
            return radio.waitFor(
                [&](const std::vector<std::string>& got) {
                    return std::find(got.begin(), got.end(), c) != got.end();
                },
                3s);
        };
        EXPECT_TRUE(said("KY CQ TEST"));
        EXPECT_TRUE(said("TX1"));

        // a flood of commands for the radio is taken at a pace that leaves the line to polls
        const size_t from = radio.commands().size();
        std::string flood;
        for (int i = 0; i < 8; ++i) flood += "KY FLOOD;";
        EXPECT_EQ(client.talk(flood + "DA;", 1), "DA0505;");
        const auto got = radio.commands();
        const auto n = [&](const std::string& c) {
            return std::count(got.begin() + static_cast<long>(from), got.end(), c);
        };
        EXPECT_EQ(n("KY FLOOD"), 8);
        const auto polls = static_cast<long>(got.size() - from) - n("KY FLOOD") - n("DA");
        EXPECT_GE(polls, 8) << "the engine's polls went on";
        EXPECT_TRUE(eventually([&] { return keyed.load(); }));
        client.line->close();
    }
    EXPECT_TRUE(eventually([&] { return !keyed.load(); })) << "TX0 on the wire";
    port.stop();
    engine->close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tav::vcat

// Every path that keys the transmitter, from outside: a page, a rigctl client, an flrig
// client, the virtual port's client and raw CAT. Whatever keyed it, the transmission ends
// when its keyer goes, at every way out of the program and at the time-out; no queue, no
// signal and no web page leaves it keyed. The figures give each path's time to "TX0;".
#include "blackbox.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "rigctl/tcp_client.h"
#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
using rigctl::test::TcpClient;

// The virtual port as a station program opens it.
class VcatClient {
public:
    explicit VcatClient(const std::filesystem::path& link) {
        for (int i = 0; i < 100 && fd_ < 0; ++i) {
            fd_ = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) std::this_thread::sleep_for(50ms);
        }
        if (fd_ < 0) return;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~VcatClient() { close(); }
    bool ok() const { return fd_ >= 0; }
    void send(const std::string& text) { (void)!::write(fd_, text.data(), text.size()); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// One XML-RPC call on a connection of its own, as Hamlib and fldigi make them.
std::string flrigCall(uint16_t port, const std::string& method, const std::string& params = "") {
    TcpClient c(port);
    const std::string body = "<?xml version=\"1.0\"?><methodCall><methodName>" + method +
                             "</methodName><params>" + params + "</params></methodCall>";
    c.send(strf("POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1:%u\r\nContent-Type: text/xml\r\n"
                "Connection: close\r\nContent-Length: %zu\r\n\r\n",
                unsigned(port), body.size()) +
           body);
    return c.read(1 << 16, 5s);
}

std::string param(const std::string& typed) {
    return "<param><value>" + typed + "</value></param>";
}

// The last keying command the radio received ("TX0", "MX1", ...), empty when none.
std::string lastKeying(const TestRadio& r) {
    const auto c = const_cast<TestRadio&>(r).pty().commands();
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        if (it->size() == 3 && (it->starts_with("TX") || it->starts_with("MX")) &&
            (*it)[2] >= '0' && (*it)[2] <= '2')
            return *it;
    return {};
}

// When the radio received `cmd` after `after`; nothing within `within`.
std::optional<Steady::time_point> arrival(TestRadio& r, const std::string& cmd,
                                          Steady::time_point after,
                                          std::chrono::milliseconds within) {
    std::optional<Steady::time_point> at;
    eventually(
        [&] {
            for (const auto& got : r.pty().received())
                if (got.cmd == cmd && got.at >= after) {
                    at = got.at;
                    return true;
                }
            return false;
        },
        within);
    return at;
}

long long msBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

class KeyingPaths : public BlackBox {
protected:
    // The program on `r` with every station server on, connected, with a page.
    std::unique_ptr<RunningProgram> startAll(TestRadio& r, Json extra = Json::object()) {
        rigPort_ = freeTcpPort();
        flrigPort_ = freeTcpPort();
        vcatLink_ = home_ / "vcat";
        Json cfg = radioConfig(r);
        cfg["rigctlOn"] = true;
        cfg["rigctlPort"] = rigPort_;
        cfg["flrigOn"] = true;
        cfg["flrigPort"] = flrigPort_;
        cfg["vcatOn"] = true;
        cfg["vcatPort"] = vcatLink_.string();
        for (auto& [k, v] : extra.items()) cfg[k] = v;
        writeConfig(cfg);
        auto prog = start();
        if (!prog) return nullptr;
        page_ = page();
        EXPECT_TRUE(r.pty().waitFor(
            [](const auto& c) { return std::count(c.begin(), c.end(), "TX") >= 2; }, 15s));
        return prog;
    }
    // Waits until the radio reports receive again and the program has polled it since.
    void settle(TestRadio& r) {
        ASSERT_TRUE(eventually([&] { return !r.transmitting && !r.mox; }, 10s));
        const size_t polls = r.count("TX");
        ASSERT_TRUE(r.pty().waitFor(
            [&](const auto& c) {
                return static_cast<size_t>(std::count(c.begin(), c.end(), "TX")) >= polls + 2;
            },
            10s));
    }

    uint16_t rigPort_ = 0;
    uint16_t flrigPort_ = 0;
    std::filesystem::path vcatLink_;
    std::unique_ptr<WsTestClient> page_;
};

// A page on any site the browser treats as local can post to the rigctl port: each line of
// the request would run as a command. Refused at the first line, nothing keyed.
TEST_F(KeyingPaths, BrowserShapedRequestsToRigctlNeverKey) {
    TestRadio r;
    auto prog = startAll(r);
    ASSERT_TRUE(prog);
    const std::string body = "F 7123000\nT 1\n";
    const std::string requests[] = {
        // fetch(url, {method: 'POST', mode: 'no-cors', body})
        "POST / HTTP/1.1\r\nHost: 127.0.0.1:4532\r\nConnection: keep-alive\r\nContent-Length: "
        "14\r\nContent-Type: text/plain;charset=UTF-8\r\nOrigin: http://localhost:8080\r\n"
        "Sec-Fetch-Mode: no-cors\r\n\r\n" +
            body,
        // navigator.sendBeacon(url, body), through a DNS name mapped to 127.0.0.1
        "POST /beacon HTTP/1.1\r\nHost: rig.attacker.test:4532\r\nContent-Length: 14\r\n"
        "Content-Type: text/plain;charset=UTF-8\r\n\r\n" +
            body,
        // a form with enctype text/plain
        "POST / HTTP/1.1\r\nHost: 127.0.0.1:4532\r\nContent-Type: text/plain\r\n\r\nx=\r\n" + body,
        // the body arriving first in the read, as a proxy may deliver it
        "OPTIONS * HTTP/1.1\r\n" + body,
    };
    for (const auto& req : requests) {
        TcpClient c(rigPort_);
        ASSERT_TRUE(c.connected());
        c.send(req);
        EXPECT_TRUE(c.closedByPeer());
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(r.count("TX1"), 0u);
    EXPECT_EQ(r.count("FA007123000"), 0u);
    EXPECT_FALSE(r.transmitting);
    EXPECT_TRUE(prog->waitLine("requête de navigateur refusée", 5s));  // on the console too
    // Hamlib's own client is still served; one that keys and leaves takes its keying along.
    const std::string addr = strf("127.0.0.1:%u", unsigned(rigPort_));
    EXPECT_EQ(runTool("/usr/bin/rigctl", {"-m", "2", "-r", addr, "f"}), "14074000");
    EXPECT_TRUE(runTool("/usr/bin/rigctl", {"-m", "2", "-r", addr, "T", "1"}).has_value());
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(r.transmitting);
    EXPECT_NE(lastKeying(r), "TX1");
}

// Each keyer that goes away while transmitting ends its transmission: the time from its end
// to the unkeying command on the wire is the path's figure.
TEST_F(KeyingPaths, AKeyerThatGoesAwayTakesItsTransmissionWithIt) {
    TestRadio r;
    auto prog = startAll(r);
    ASSERT_TRUE(prog);
    struct Case {
        const char* path;
        const char* keyCmd;  // what the radio sees when keyed
        const char* unkeyCmd;
        std::chrono::seconds bound;
        // Keys, then returns what makes the keyer vanish.
        std::function<std::function<void()>()> key;
    };
    const std::vector<Case> cases = {
        {"page", "TX1", "TX0", 3s,
         [&] {
             auto p = std::make_shared<std::unique_ptr<WsTestClient>>(page());
             (*p)->send(Json{{"t", "set"}, {"k", "tx"}, {"v", 1}});
             return [p] { p->reset(); };
         }},
        {"page console MOX", "MX1", "MX0", 3s,
         [&] {
             auto p = std::make_shared<std::unique_ptr<WsTestClient>>(page());
             (*p)->send(Json{{"t", "raw"}, {"c", "MX1;"}});
             return [p] { p->reset(); };
         }},
        {"rigctl", "TX1", "TX0", 3s,
         [&] {
             auto c = std::make_shared<TcpClient>(rigPort_);
             c->send("T 1\n");
             EXPECT_EQ(c->read(7), "RPRT 0\n");
             return [c] { c->close(); };
         }},
        {"virtual port", "TX1", "TX0", 3s,
         [&] {
             auto c = std::make_shared<VcatClient>(vcatLink_);
             EXPECT_TRUE(c->ok());
             c->send("TX1;");
             return [c] { c->close(); };
         }},
        {"virtual port MOX", "MX1", "MX0", 3s,
         [&] {
             auto c = std::make_shared<VcatClient>(vcatLink_);
             EXPECT_TRUE(c->ok());
             c->send("MX1;");
             return [c] { c->close(); };
         }},
        // Connections per call: the end is seen as the calls stopping (15 s of silence).
        {"flrig", "TX1", "TX0", 20s,
         [&] {
             EXPECT_NE(flrigCall(flrigPort_, "rig.set_ptt", param("<i4>1</i4>")).find("200 OK"),
                       std::string::npos);
             return [] {};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        settle(r);
        const auto keyedAt = Steady::now();
        auto vanish = c.key();
        ASSERT_TRUE(arrival(r, c.keyCmd, keyedAt, 5s));
        const auto gone = Steady::now();
        vanish();
        const auto off = arrival(r, c.unkeyCmd, gone, c.bound);
        ASSERT_TRUE(off) << "still keyed";
        figure(strf("unkey_after_keyer_gone.%s_ms", c.path), std::to_string(msBetween(gone, *off)));
    }
    EXPECT_TRUE(
        prog->waitLine("flrig : aucune nouvelle depuis 15s en émission, émission coupée", 5s));
}

// However the program ends, and whatever was last asked, the last keying command on the wire
// unkeys: "TX0;" that was only queued when the end came is written by the close.
TEST_F(KeyingPaths, EveryWayOutLeavesTheRadioUnkeyed) {
    struct Case {
        const char* name;
        std::function<void(RunningProgram&)> run;
    };
    const auto signal = [](int sig) {
        return [sig](RunningProgram& prog) { ::kill(prog.process().pid(), sig); };
    };
    const Case cases[] = {
        {"page tx 0 then quit",
         [this](RunningProgram&) {
             page_->send(Json{{"t", "set"}, {"k", "tx"}, {"v", 0}});
             page_->send(Json{{"t", "quit"}});
         }},
        {"rigctl T 0 then SIGTERM",
         [this](RunningProgram& prog) {
             TcpClient c(rigPort_);
             c.send("T 0\n");
             EXPECT_EQ(c.read(7), "RPRT 0\n");
             prog.process().terminate();
         }},
        {"virtual port client keyed, SIGTERM",
         [this](RunningProgram& prog) {
             VcatClient c(vcatLink_);
             c.send("TX1;");
             std::this_thread::sleep_for(300ms);
             prog.process().terminate();
             std::this_thread::sleep_for(2s);  // the client is still there during the end
         }},
        {"SIGHUP (console closed)", signal(SIGHUP)},
        {"SIGQUIT", signal(SIGQUIT)},
        {"SIGUSR1", signal(SIGUSR1)},
        {"SIGINT", signal(SIGINT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRadio r;
        auto prog = startAll(r);
        ASSERT_TRUE(prog);
        page_->send(Json{{"t", "set"}, {"k", "tx"}, {"v", 1}});
        ASSERT_TRUE(r.keyedAndSeen());
        const auto asked = Steady::now();
        c.run(*prog);
        int status = -1;
        ASSERT_TRUE(gone(prog->process(), 20s, &status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(lastKeying(r), "TX0");
        EXPECT_FALSE(r.transmitting);
        if (const auto off = arrival(r, "TX0", asked, 0ms))
            figure(strf("tx0_after_end.%s_ms", c.name), std::to_string(msBetween(asked, *off)));
        page_.reset();
    }
}

// SIGPIPE (a peer gone while the console or a socket is written) is no reason to stop.
TEST_F(KeyingPaths, BrokenPipeIsIgnored) {
    TestRadio r;
    auto prog = startAll(r);
    ASSERT_TRUE(prog);
    ::kill(prog->process().pid(), SIGPIPE);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(gone(prog->process(), 0ms));
    const size_t mark = page_->count();
    page_->send(Json{{"t", "set"}, {"k", "freqA"}, {"v", 7074000}});
    EXPECT_TRUE(page_->waitType("upd", 5s, mark));
}

// A burst or a steady flood of raw commands around an operator's "T 0": the unkey is never
// dropped and jumps the queue, the flood is refused (and told so) when the queue is full, and
// the time-out still cuts a transmission under the flood.
TEST_F(KeyingPaths, FloodsNeitherLoseTheUnkeyNorHoldBackTheTimeOut) {
    TestRadio r;
    auto prog = startAll(r, Json{{"txTimeout", 2}});
    ASSERT_TRUE(prog);
    // Two of these fill the queue's 200 places.
    std::string burst;
    for (int i = 0; i < 150; ++i) burst += "FA;";
    const std::string burstParam = param("<string>" + burst + "</string>");

    TcpClient op(rigPort_);
    op.send("T 1\n");
    ASSERT_EQ(op.read(7), "RPRT 0\n");
    ASSERT_TRUE(eventually([&] { return r.transmitting.load(); }, 5s));
    const auto first = flrigCall(flrigPort_, "rig.cat_string", burstParam);
    const auto second = flrigCall(flrigPort_, "rig.cat_string", burstParam);
    EXPECT_EQ(first.find("<fault>"), std::string::npos);
    EXPECT_NE(second.find("<fault>"), std::string::npos) << "a full queue says so";
    const auto asked = Steady::now();
    op.send("T 0\n");
    ASSERT_EQ(op.read(7), "RPRT 0\n");
    const auto off = arrival(r, "TX0", asked, 3s);
    ASSERT_TRUE(off) << "the unkey was lost in the burst";
    // Ahead of the burst: far fewer than its 150 commands went out before it.
    size_t before = 0;
    for (const auto& got : r.pty().received())
        if (got.at >= asked && got.at < *off && got.cmd == "FA") ++before;
    EXPECT_LT(before, 50u);
    figure("flood.tx0_after_T0_ms", std::to_string(msBetween(asked, *off)));

    // A steady flood from another client while the page keys: the time-out still cuts.
    settle(r);
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (flooding) flrigCall(flrigPort_, "rig.cat_string", burstParam);
    });
    const auto keyed = Steady::now();
    page_->send(Json{{"t", "set"}, {"k", "tx"}, {"v", 1}});
    const auto on = arrival(r, "TX1", keyed, 5s);
    const auto cut = on ? arrival(r, "TX0", *on, 8s) : std::nullopt;
    flooding = false;
    flood.join();
    ASSERT_TRUE(on);
    ASSERT_TRUE(cut) << "the time-out did not cut under the flood";
    EXPECT_GE(msBetween(*on, *cut), 1900);
    figure("flood.timeout_cut_ms", std::to_string(msBetween(*on, *cut)));
}

// What a page, a rigctl client or an flrig client reads back is what the radio was sent.
TEST_F(KeyingPaths, OutOfRangeValuesReadBackAsSent) {
    TestRadio r;
    auto prog = startAll(r);
    ASSERT_TRUE(prog);
    TcpClient c(rigPort_);
    c.send("T -1\nt\n");
    EXPECT_EQ(c.read(9), "RPRT 0\n0\n");
    c.send("F 1e300\nf\n");
    EXPECT_EQ(c.read(16), "RPRT 0\n56000000\n");
    flrigCall(flrigPort_, "rig.set_frequency", param("<double>-1e20</double>"));
    c.send("f\n");
    EXPECT_EQ(c.read(6), "30000\n");
    const size_t mark = page_->count();
    page_->send(Json{{"t", "set"}, {"k", "power"}, {"v", 128}});
    const auto upd =
        page_->waitType("upd", 5s, mark, [](const Json& m) { return body(m).contains("power"); });
    ASSERT_TRUE(upd);
    EXPECT_EQ(body(*upd)["power"], 100);
    EXPECT_TRUE(eventually([&] { return r.count("PC100") == 1; }, 5s));
    EXPECT_TRUE(eventually([&] { return r.freqA == 30000; }, 5s));
}

// MOX keyed by raw CAT is the program's keying: timed and ended with "MX0;". The operator's
// own PTT (the radio reports 2, nothing was keyed over CAT) is left alone.
TEST_F(KeyingPaths, MoxIsTimedButTheOperatorsOwnPttIsNot) {
    TestRadio r;
    auto prog = startAll(r, Json{{"txTimeout", 2}});
    ASSERT_TRUE(prog);
    const auto asked = Steady::now();
    flrigCall(flrigPort_, "rig.cat_string", param("<string>MX1;</string>"));
    const auto on = arrival(r, "MX1", asked, 5s);
    ASSERT_TRUE(on);
    const auto off = arrival(r, "MX0", *on, 6s);
    ASSERT_TRUE(off) << "MOX outlived the time-out";
    EXPECT_GE(msBetween(*on, *off), 1900);
    EXPECT_TRUE(prog->waitLine("Émission coupée au bout de 2s (sécurité)", 5s));
    settle(r);

    const size_t offsBefore = r.count("TX0") + r.count("MX0");
    r.ownPtt = true;
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(r.count("TX0") + r.count("MX0"), offsBefore);
    r.ownPtt = false;
}

// Connections that hold a slot without using it (silent, or a byte now and then) do not lock
// the station programs out: the idlest makes room, a half line ends after 30 s, an flrig
// request must come whole within 10 s.
TEST_F(KeyingPaths, SlowAndIdleClientsCannotLockOutStationPrograms) {
    TestRadio r;
    auto prog = startAll(r);
    ASSERT_TRUE(prog);
    std::vector<std::unique_ptr<TcpClient>> idle, slow;
    for (int i = 0; i < 64; ++i) idle.push_back(std::make_unique<TcpClient>(rigPort_));
    TcpClient halfLine(rigPort_);
    halfLine.send("f");  // never ended
    for (int i = 0; i < 64; ++i) slow.push_back(std::make_unique<TcpClient>(flrigPort_));
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        const std::string head = "POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (size_t i = 0; dripping && i < head.size(); ++i) {
            for (auto& s : slow) s->send(head.substr(i, 1));
            for (int k = 0; k < 10 && dripping; ++k) std::this_thread::sleep_for(100ms);
        }
    });
    const auto began = Steady::now();
    const std::string addr = strf("127.0.0.1:%u", unsigned(rigPort_));
    EXPECT_EQ(runTool("/usr/bin/rigctl", {"-m", "2", "-r", addr, "f"}), "14074000");
    EXPECT_NE(flrigCall(flrigPort_, "rig.get_vfo").find("14074000"), std::string::npos);
    EXPECT_LT(msBetween(began, Steady::now()), 10000);
    EXPECT_TRUE(slow.back()->closedByPeer(15s)) << "a slow request outlived its deadline";
    EXPECT_TRUE(halfLine.closedByPeer(40s)) << "a half line held its slot";
    figure("slow_clients.half_line_closed_after_ms",
           std::to_string(msBetween(began, Steady::now())));
    dripping = false;
    drip.join();
}

// The console carries the log: station programs coming and going, refusals, cuts. A console
// nobody reads does not stop the program (nor its time-out).
TEST_F(KeyingPaths, TheConsoleCarriesTheLogAndNeverHoldsTheProgramUp) {
    TestRadio r;
    auto prog = startAll(r, Json{{"txTimeout", 2}});
    ASSERT_TRUE(prog);
    EXPECT_TRUE(prog->waitLine("aucune fenêtre ouverte (BROWSER=none)", 5s));
    {
        TcpClient c(rigPort_);
        c.send("f\n");
        c.read(9);
    }
    EXPECT_TRUE(prog->waitLine(" : client connecté", 5s));
    EXPECT_TRUE(prog->waitLine(" : client parti", 5s));

    // Nobody reads the console from here: a few hundred KB of log lines fill its pipe.
    for (int i = 0; i < 2000; ++i) {
        TcpClient c(rigPort_);
        c.send("GET / HTTP/1.1\r\n");
        c.closedByPeer(2s);
    }
    const auto asked = Steady::now();
    page_->send(Json{{"t", "set"}, {"k", "tx"}, {"v", 1}});
    const auto on = arrival(r, "TX1", asked, 5s);
    ASSERT_TRUE(on) << "the program stopped with its console";
    EXPECT_TRUE(arrival(r, "TX0", *on, 6s)) << "no time-out with the console full";
    // Read again: the lines come, those that did not fit counted, and new ones follow.
    EXPECT_TRUE(prog->waitLine("lignes de console perdues", 60s));
    { TcpClient c(rigPort_); }
    EXPECT_TRUE(prog->waitLine(" : client connecté", 10s));
}

}  // namespace
}  // namespace tav::test

/*
 * Runs the built program against a simulated radio and observes it from outside. BlackBox gives
 * each test a fresh folder, writes the configuration there, and has start() record the port and
 * key that page() connects with, so start() must succeed first. TestRadio answers commands from
 * atomic fields that a test may change while the program is polling. ProcView and listeners() read
 * /proc, and the inode they both report ties a listening socket to the process that holds it.
 */
#include "blackbox.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <boost/asio/ip/tcp.hpp>

#include "util/strf.h"

namespace tav::test {

namespace fs = std::filesystem;

bool stressRun() {
    // Just the exact value "1" counts; an unset variable, an empty one or "true" gives the reduced
    // run.
    const char* v = std::getenv("TAV_STRESS");
    return v && std::string(v) == "1";
}

int trials(int reduced, int full) {
    return stressRun() ? full : reduced;
}

void figure(const std::string& name, const std::string& value) {
    std::cout << "figure: " << name << " = " << value << std::endl;
    ::testing::Test::RecordProperty(name, value);
}

const Json& body(const Json& msg) {
    // The null is static so that a reference to it stays valid. Otherwise the result points into
    // msg, which must outlive it.
    static const Json none;
    if (!msg.is_object()) return none;
    auto d = msg.find("d");
    return d != msg.end() ? *d : none;
}

// ---- /proc

namespace {

size_t entries(const fs::path& dir) {
    std::error_code ec;
    size_t n = 0;
    // An error ends the loop and leaves the count reached so far, which is 0 for a process that no
    // longer exists.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
}

}  // namespace

size_t ProcView::threads() const {
    return entries(strf("/proc/%d/task", pid));
}
size_t ProcView::fds() const {
    return entries(strf("/proc/%d/fd", pid));
}

long ProcView::rssKiB() const {
    std::ifstream f(strf("/proc/%d/status", pid));
    std::string line;
    // The number starts after the six characters of the label; stol skips the blanks and stops at
    // the unit, so "VmRSS:   5120 kB" gives 5120.
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double ProcView::cpuSeconds() const {
    std::ifstream f(strf("/proc/%d/stat", pid));
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Searching from the end also copes with a name that itself contains a closing parenthesis.
    auto end = text.rfind(')');  // the name before it may hold spaces
    if (end == std::string::npos) return 0;
    std::istringstream rest(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // i follows the field numbers of the stat line. Pid and name are fields 1 and 2, so the first
    // word read here, the state, is field 3, and user and system time are 14 and 15. With 250 and
    // 50 ticks the result is 3.0 seconds.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / 100.0;  // USER_HZ
}

std::vector<unsigned long> ProcView::socketInodes() const {
    std::vector<unsigned long> out;
    std::error_code ec;
    for (fs::directory_iterator it(strf("/proc/%d/fd", pid), ec), end; !ec && it != end;
         it.increment(ec)) {
        // A descriptor may close between the listing and this call. Its own error code lets that
        // one be skipped, whereas setting ec would end the loop. For "socket:[12345]", 14
        // characters long, the substring takes 5 characters from position 8.
        std::error_code rec;
        const std::string target = fs::read_symlink(it->path(), rec).string();
        // "socket:[12345]"
        if (!rec && target.rfind("socket:[", 0) == 0)
            out.push_back(std::stoul(target.substr(8, target.size() - 9)));
    }
    return out;
}

bool Listener::loopback() const {
    // The kernel prints each 32-bit word in host order: 127.0.0.1 is 0100007F, and in the v6
    // table it appears as ::ffff:127.0.0.1.
    return v6 ? address == "0000000000000000FFFF00000100007F" : address == "0100007F";
}

std::vector<Listener> listeners() {
    std::vector<Listener> out;
    for (const bool v6 : {false, true}) {
        std::ifstream f(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        std::string line;
        std::getline(f, line);  // heading
        while (std::getline(f, line)) {
            // The two queue sizes are joined by a colon and so are the timer's two parts, so each
            // pair reads as one word and the inode is the tenth.
            std::istringstream in(line);
            std::string slot, local, remote, state, queues, timer, retr, uid, timeout;
            unsigned long inode = 0;
            in >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >>
                inode;
            if (state != "0A") continue;  // LISTEN
            const auto colon = local.find(':');
            Listener l;
            l.address = local.substr(0, colon);
            l.v6 = v6;
            // The port is hexadecimal too: "0100007F:1F90" splits into the address 0100007F and
            // port 8080.
            l.port = static_cast<uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16));
            l.inode = inode;
            out.push_back(l);
        }
    }
    return out;
}

// ---- the radio

TestRadio::TestRadio() : radio_([this](const std::string& cmd) { return answer(cmd); }) {}

// State changes come first, so a silent radio still obeys what it is told and merely sends nothing
// back.
std::string TestRadio::answer(const std::string& cmd) {
    if (cmd == "TX0" && !stuck) transmitting = false;
    if (cmd == "TX1") transmitting = true;
    if (cmd == "MX1" || cmd == "MX0") mox = cmd == "MX1";
    // Eleven characters are "FA" plus nine digits, a request to set: "FA007074000" stores 7074000.
    // A bare "FA" is the query answered below.
    if (cmd.size() == 11 && cmd.rfind("FA", 0) == 0) freqA = std::stoll(cmd.substr(2));
    // One copy serves the whole call, so a mood changed meanwhile cannot produce a mixed answer.
    const Mood m = mood;
    if (m == Mood::Silent) return {};
    std::string reply;
    if (cmd == "ID")
        reply = "ID0650;";
    else if (cmd == "FA")
        reply = strf("FA%09lld;", freqA.load());
    else if (cmd == "FB")
        reply = "FB014100000;";
    else if (cmd == "MD0")
        reply = "MD02;";
    else if (cmd == "IF")
        reply = strf("IF001%09lld+000000200000;", freqA.load());
    else if (cmd == "SM0")
        reply = "SM0050;";
    else if (cmd == "TX") {
        // MOX and the radio's own PTT are the radio's keying: it reports them as 2.
        reply = transmitting ? "TX1;" : (mox || ownPtt) ? "TX2;" : "TX0;";
        // The exchange succeeds only while firstTx1 is still 0, so later answers do not move the
        // time of the first.
        Steady::rep none = 0;
        if (transmitting)
            firstTx1.compare_exchange_strong(none, Steady::now().time_since_epoch().count());
    }
    // This applies to every command, including those whose proper reply is empty.
    if (m == Mood::Garbage) {
        // Noise before every good line: binary junk, a refusal, an unterminated overlong line.
        reply = std::string("\x01\xff\x80junk;") + "?;?;?;" + std::string(5000, 'Z') + ";" +
                "FA12345;" + reply;
    }
    // Commands that get an empty reply are counted too.
    ++answers;
    return reply;
}

size_t TestRadio::count(const std::string& cmd) const {
    auto c = radio_.commands();
    return static_cast<size_t>(std::count(c.begin(), c.end(), cmd));
}

bool TestRadio::keyedAndSeen() {
    // Cleared before the radio is keyed; the other way round, an answer given in between would
    // lose its time.
    firstTx1 = 0;
    transmitting = true;
    // A poll already under way when the flag changed could carry the old state, hence the wait for
    // two more than this count.
    const size_t before = count("TX");
    return radio_.waitFor(
        [&](const std::vector<std::string>& c) {
            return static_cast<size_t>(std::count(c.begin(), c.end(), "TX")) >= before + 2;
        },
        std::chrono::seconds(15));
}

// ---- the fixture

void BlackBox::SetUp() {
    home_ = freshDir("bb");
}

void BlackBox::TearDown() {
    std::error_code ec;
    fs::remove_all(home_, ec);
}

void BlackBox::writeConfig(Json cfg) {
    // Values the test has set are kept. An empty argument arrives as null, and the first
    // assignment by key turns it into an object.
    if (!cfg.contains("rigctlOn")) cfg["rigctlOn"] = false;
    if (!cfg.contains("autoConnect")) cfg["autoConnect"] = false;
    fs::create_directories(configFile().parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program is started.
    std::ofstream(configFile()) << cfg.dump(2);
}

Json BlackBox::radioConfig(const TestRadio& r) {
    return Json{{"port", r.port()}, {"baud", 38400}, {"autoConnect", true}};
}

std::unique_ptr<RunningProgram> BlackBox::start(const platform::EnvChanges& env,
                                                const std::string& exe) {
    // TAV_BB_PROGRAM runs the scenarios against another build, an older one to show a fault.
    const char* other = std::getenv("TAV_BB_PROGRAM");
    // Only the default program is replaced; a test that names another executable gets that one.
    const std::string program = other && exe == TAV_PROGRAM ? other : exe;
    auto prog = std::make_unique<RunningProgram>(program, home_, env);
    if (!prog->started()) return nullptr;
    port_ = prog->waitPort();
    EXPECT_NE(port_, 0) << "no \"serveur web\" line";
    if (port_ == 0) return nullptr;
    pageKey_ = prog->pageKey();
    return prog;
}

std::unique_ptr<WsTestClient> BlackBox::page() {
    auto p = std::make_unique<WsTestClient>(port_, pageKey_);
    EXPECT_TRUE(p->ok());
    // The hello stays stored in the client, so a test can fetch it again with another
    // waitType("hello").
    EXPECT_TRUE(p->waitType("hello", std::chrono::seconds(10)).has_value());
    return p;
}

std::optional<std::string> runTool(const std::string& program,
                                   const std::vector<std::string>& args) {
    std::string error;
    auto child = platform::startChild(program, args, {}, error);
    if (!child) return std::nullopt;
    std::string line, first;
    bool any = false;
    // Later lines are read and dropped. A tool that prints nothing but exits with 0 gives an empty
    // string, not nullopt.
    while (child->readLine(line, std::chrono::seconds(10))) {
        if (!any) first = line;
        any = true;
    }
    auto st = child->waitExit(std::chrono::seconds(10));
    if (!st || *st != 0) return std::nullopt;
    return first;
}

bool gone(platform::ChildProcess& p, std::chrono::milliseconds within, int* status) {
    auto st = p.waitExit(within);
    // The caller's status is left alone while the process is still running.
    if (st && status) *status = *st;
    return st.has_value();
}

uint16_t freeTcpPort() {
    boost::asio::io_context io;
    // Port 0 lets the kernel choose. The acceptor closes on return, so nothing reserves the port
    // afterwards.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Adding 0.5 rounds to the nearest rank: with five values, p = 90 gives 0.9 * 4 + 0.5 = 4.1,
    // index 4, and p = 50 gives index 2, the median.
    const auto i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace tav::test

#pragma once
// The built program as a process under faults, load and hostile input: a configuration folder
// of its own, no window, a pseudo-terminal for a radio, and what /proc tells about it.
#include "app_fixture.h"
#include "pty_radio.h"
#include "running_program.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "support/eventually.h"

namespace tav::test {

using Json = nlohmann::json;
using Steady = std::chrono::steady_clock;

// Reduced counts keep the test command short; TAV_STRESS=1 asks for the full ones.
bool stressRun();
int trials(int reduced, int full);

// One line "figure: <name> = <value>" on standard output, collected by the stress command.
void figure(const std::string& name, const std::string& value);

// The "d" member of a page message; null when it has none.
const Json& body(const Json& msg);

// Counts read from /proc/<pid>.
struct ProcView {
    int pid = 0;
    size_t threads() const;
    size_t fds() const;
    long rssKiB() const;        // -1 when unreadable
    double cpuSeconds() const;  // user and system time so far
    std::vector<unsigned long> socketInodes() const;
};

// The listening sockets of the system's table (/proc/net/tcp and tcp6) with their inode.
struct Listener {
    std::string address;  // as printed by the kernel, hexadecimal
    bool v6 = false;
    uint16_t port = 0;
    unsigned long inode = 0;
    bool loopback() const;
};
std::vector<Listener> listeners();

// A radio on a pseudo-terminal answering what the link needs; its behaviour can be changed
// while the program talks to it.
class TestRadio {
public:
    enum class Mood { Normal, Silent, Garbage };

    TestRadio();
    bool ok() const { return radio_.ok(); }
    const std::string& port() const { return radio_.slaveName(); }
    PtyRadio& pty() { return radio_; }

    std::atomic<long long> freqA{14074000};
    std::atomic<bool> transmitting{false};
    std::atomic<bool> stuck{false};   // keeps transmitting whatever it is told
    std::atomic<bool> mox{false};     // keyed by "MX1;", reported as TX2
    std::atomic<bool> ownPtt{false};  // the operator's microphone PTT, reported as TX2
    std::atomic<Mood> mood{Mood::Normal};
    // When the radio first answered "TX1;" since `transmitting` was last set; zero when not yet.
    std::atomic<Steady::rep> firstTx1{0};
    // Answers given while not silent.
    std::atomic<long> answers{0};

    size_t count(const std::string& cmd) const;
    // Transmitting, and the program has polled the state at least twice since.
    bool keyedAndSeen();

private:
    std::string answer(const std::string& cmd);
    PtyRadio radio_;
};

class BlackBox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path configFile() const { return home_ / "Tavrin710" / "config.json"; }
    // rigctl and auto-connect off unless asked for.
    void writeConfig(Json cfg);
    static Json radioConfig(const TestRadio& r);
    // Starts the program and reads its page port and key; null after a test failure.
    std::unique_ptr<RunningProgram> start(const platform::EnvChanges& env = {},
                                          const std::string& exe = TAV_PROGRAM);
    // A page past its "hello".
    std::unique_ptr<WsTestClient> page();

    std::filesystem::path home_;
    uint16_t port_ = 0;
    std::string pageKey_;  // from the address the program printed
};

// Runs a system tool to its end; its first output line, nullopt when it failed.
std::optional<std::string> runTool(const std::string& program,
                                   const std::vector<std::string>& args);

bool gone(platform::ChildProcess& p, std::chrono::milliseconds within, int* status = nullptr);
uint16_t freeTcpPort();
double percentile(std::vector<double> v, double p);

}  // namespace tav::test

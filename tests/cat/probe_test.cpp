// One identity exchange against scripted ports.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "cat/probe.h"

namespace tav {
namespace {

using namespace std::chrono_literals;

// Hands out one scripted read result per read; silence once the script is used up.
class ScriptedPort final : public ByteStream {
public:
    struct Step {
        std::string bytes;
        std::string error;
    };
    explicit ScriptedPort(std::deque<Step> steps, std::string writeError = {})
        : steps_(std::move(steps)), writeError_(std::move(writeError)) {}

    // Each call uses up one step whole: bytes that don't fit in cap are dropped, not kept for the
    // next read. A step may carry bytes and an error together.
    ReadResult read(char* buf, size_t cap) override {
        std::unique_lock lk(mu_);
        ++reads;
        if (steps_.empty()) {
            // Unlocked before the sleep, so a write from another thread doesn't wait for the
            // silent read to end.
            lk.unlock();
            std::this_thread::sleep_for(5ms);  // a port's read time-out, shortened
            return {};
        }
        Step s = std::move(steps_.front());
        steps_.pop_front();
        size_t n = std::min(cap, s.bytes.size());
        s.bytes.copy(buf, n);
        return ReadResult{n, s.error};
    }
    std::string write(std::string_view bytes) override {
        std::lock_guard lk(mu_);
        written += bytes;
        return writeError_;
    }
    void close() override {}

    std::string written;
    int reads = 0;

private:
    // Guards the script, the read count and the written text during calls; the tests look at the
    // public fields only after probe has returned.
    std::mutex mu_;
    std::deque<Step> steps_;
    std::string writeError_;
};

TEST(Probe, FindsTheIdentityInWhateverArrives) {
    struct Case {
        const char* name;
        std::deque<ScriptedPort::Step> steps;
        std::string want;
    };
    const Case cases[] = {
        {"plain", {{"ID0650;", ""}}, "0650"},
        {"refusal first", {{"?;", ""}, {"ID0650;", ""}}, "0650"},
        {"split over reads", {{"I", ""}, {"D06", ""}, {"", ""}, {"50", ""}, {";", ""}}, "0650"},
        {"noise around", {{"\r\n?;ID0763;FA014074000;", ""}}, "0763"},
        {"after a failed read", {{"", "device gone"}, {"ID0650;", ""}}, "0650"},
        {"no closing ;", {{"ID0650", ""}}, ""},
        {"silence", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPort port(c.steps);
        EXPECT_EQ(probe(port, 300ms), c.want);
        // One query however the answer arrives: a refusal, an empty read or a failed read doesn't
        // make the probe ask again.
        EXPECT_EQ(port.written, ";ID;");
    }
}

TEST(Probe, GivesUpAtTheDeadline) {
    ScriptedPort port({});
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(probe(port, 200ms), "");
    const auto took = std::chrono::steady_clock::now() - t0;
    // The lower bound catches a probe that gives up at the first empty read, about 5 ms in; the
    // upper one is loose to allow for a busy machine.
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 2s);
}

TEST(Probe, FailingWritesGiveNoIdentityAtOnce) {
    // The script holds a good identity, so a probe that read in spite of the failed write would
    // return 0650.
    ScriptedPort port({{"ID0650;", ""}}, "closed");
    EXPECT_EQ(probe(port, 5s), "");
    EXPECT_EQ(port.reads, 0);
}

}  // namespace
}  // namespace tav

// The CAT engine against a port that answers every query at once: how close the poll rate
// comes to the 50 per second that the 20 ms write floor allows, and how long a setting waits
// between Set and the write of its command.
// Usage: engine_bench [seconds of polling, default 5] [settings, default 250]. Prints figures, and
// last a JSON line for bench/run; asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "cat/polls.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class InstantRadio : public tav::ByteStream {
public:
    tav::ReadResult read(char* buf, size_t cap) override {
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, 100ms, [&] { return closed_ || !in_.empty(); });
        if (closed_) return {0, "closed"};
        size_t n = std::min(cap, in_.size());
        std::copy_n(in_.begin(), n, buf);
        in_.erase(in_.begin(), in_.begin() + static_cast<long>(n));
        return {n, {}};
    }
    std::string write(std::string_view bytes) override {
        auto now = Clock::now();
        std::string cmd(bytes);
        {
            std::lock_guard lk(mu_);
            if (closed_) return "closed";
            log_.push_back({cmd, now});
            if (tav::isRead(cmd)) {
                std::string reply = answer(cmd);
                in_.insert(in_.end(), reply.begin(), reply.end());
            }
        }
        cv_.notify_all();
        return {};
    }
    void close() override {
        std::lock_guard lk(mu_);
        closed_ = true;
        cv_.notify_all();
    }
    struct Entry {
        std::string cmd;
        Clock::time_point at;
    };
    std::vector<Entry> log() {
        std::lock_guard lk(mu_);
        return log_;
    }

private:
    static std::string answer(const std::string& q) {
        static const std::map<std::string, std::string> known = {
            {"SM0;", "SM0120;"},     {"TX;", "TX0;"},    {"IF;", "IF001014074000+00000020000;"},
            {"FA;", "FA014074000;"}, {"ID;", "ID0800;"}, {"AG0;", "AG0100;"}};
        auto it = known.find(q);
        return it != known.end() ? it->second : "?;";
    }
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<char> in_;
    std::vector<Entry> log_;
    bool closed_ = false;
};

// What the machine itself allows right now: a bare thread that starts a step at least 20 ms
// after the previous one began, like the writer, with no work in between. The engine cannot beat
// this; the gap between the two is ours, the rest is the load.
class BareTimer {
public:
    explicit BareTimer(std::chrono::milliseconds floor)
        : t_([this, floor] {
              auto last = Clock::now();
              while (!stop_.load()) {
                  std::this_thread::sleep_until(last + floor);
                  last = Clock::now();
                  steps_.fetch_add(1);
              }
          }) {}
    ~BareTimer() {
        stop_.store(true);
        t_.join();
    }
    long steps() const { return steps_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<long> steps_{0};
    std::thread t_;
};

double pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    int pollSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int settings = argc > 2 ? std::clamp(std::atoi(argv[2]), 10, 256) : 250;
    auto port = std::make_unique<InstantRadio>();
    InstantRadio* radio = port.get();
    tav::Engine engine(std::move(port), "FT-710", 38400, false);
    engine.start();

    // Poll rate, after the opening commands.
    std::this_thread::sleep_for(500ms);
    double bareRate;
    auto t0 = Clock::now();
    {
        BareTimer bare(20ms);
        long s0 = bare.steps();
        std::this_thread::sleep_for(std::chrono::seconds(pollSeconds));
        bareRate = static_cast<double>(bare.steps() - s0) /
                   std::chrono::duration<double>(Clock::now() - t0).count();
    }
    auto t1 = Clock::now();
    size_t polls = 0;
    for (auto& e : radio->log()) polls += e.at >= t0 && e.at < t1;
    double rate = static_cast<double>(polls) / std::chrono::duration<double>(t1 - t0).count();
    // Spacing of write starts: a steady excess over 20 ms is the pacing's own, rare long gaps
    // are the scheduler's.
    std::vector<double> spacing;
    {
        auto l = radio->log();
        for (size_t i = 1; i < l.size(); ++i)
            if (l[i - 1].at >= t0 && l[i].at < t1)
                spacing.push_back(
                    std::chrono::duration<double, std::milli>(l[i].at - l[i - 1].at).count());
    }
    double spacingMean = 0;
    for (double g : spacing) spacingMean += g;
    if (!spacing.empty()) spacingMean /= static_cast<double>(spacing.size());
    double spacingP50 = spacing.empty() ? 0 : pct(spacing, 0.50);
    double spacingP99 = spacing.empty() ? 0 : pct(spacing, 0.99);
    if (std::getenv("BENCH_GAPS")) {
        auto l = radio->log();
        for (size_t i = 1; i < l.size(); ++i) {
            double g = std::chrono::duration<double, std::milli>(l[i].at - l[i - 1].at).count();
            if (g > 30) std::printf("%8.2f ms after %s\n", g, l[i - 1].cmd.c_str());
        }
    }
    std::printf("polls per second: %.2f, ratio to 50/s: %.3f (target >= 0.98)\n", rate, rate / 50);
    std::printf(
        "bare 20 ms timer meanwhile: %.2f per second, ratio %.3f (the machine's own limit now)\n",
        bareRate, bareRate / 50);
    std::printf("write spacing: mean %.3f ms, p50 %.3f ms, p99 %.3f ms\n", spacingMean, spacingP50,
                spacingP99);

    // Set to write delay, at random moments of the poll cycle. Settings are spaced wider than
    // the ~44 ms pause that follows each written setting, so each one meets the polls.
    std::mt19937 rng(710);
    std::uniform_int_distribution<int> pause(80, 140);
    std::vector<std::pair<std::string, Clock::time_point>> sets;
    for (int i = 0; i < settings; ++i) {  // distinct values: none is mistaken for another
        int v = i % 256;
        char cmd[16];
        std::snprintf(cmd, sizeof cmd, "AG0%03d;", v);
        sets.emplace_back(cmd, Clock::now());
        engine.set("af", tav::Json(static_cast<double>(v)));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
    }
    std::this_thread::sleep_for(200ms);
    engine.close();

    auto log = radio->log();
    std::vector<double> delays;
    size_t from = 0;
    for (auto& [cmd, at] : sets) {
        for (size_t j = from; j < log.size(); ++j) {
            if (log[j].cmd == cmd && log[j].at >= at) {
                delays.push_back(std::chrono::duration<double, std::milli>(log[j].at - at).count());
                from = j + 1;
                break;
            }
        }
    }
    if (delays.empty()) {
        std::printf("no setting reached the port\n");
        std::printf(
            "{\"bench\":\"engine\",\"pollsPerSecond\":%.3f,\"cadence\":%.4f,\"bareCadence\":%.4f,"
            "\"spacingMeanMs\":%.3f,"
            "\"spacingP99Ms\":%.3f,\"setSamples\":0}\n",
            rate, rate / 50, bareRate / 50, spacingMean, spacingP99);
        return 0;
    }
    std::printf(
        "Set to write: %zu samples, p50 %.2f ms, p99 %.2f ms, max %.2f ms (target p99 <= 25 ms)\n",
        delays.size(), pct(delays, 0.50), pct(delays, 0.99),
        *std::max_element(delays.begin(), delays.end()));
    std::printf(
        "{\"bench\":\"engine\",\"pollsPerSecond\":%.3f,\"cadence\":%.4f,\"bareCadence\":%.4f,"
        "\"spacingMeanMs\":%.3f,"
        "\"spacingP99Ms\":%.3f,\"setSamples\":%zu,\"setP50Ms\":%.3f,\"setP99Ms\":%.3f,\"setMaxMs\":"
        "%.3f}\n",
        rate, rate / 50, bareRate / 50, spacingMean, spacingP99, delays.size(), pct(delays, 0.50),
        pct(delays, 0.99), *std::max_element(delays.begin(), delays.end()));
    return 0;
}

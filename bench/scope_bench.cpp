// Scope frame stream as pages see it: frames per second against the nominal 1000/85, the 99th
// percentile of the gap between frames, and CPU time per frame with 1 and with 10 pages; and how
// late other work on the network loop runs while the scope ticks there.
// Usage: scope_bench [seconds per run, default 30]. Prints figures, and last a JSON line for
// bench/run; asserts nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "app/app.h"
#include "scope/demo_spectrum.h"
#include "scope/scope.h"
#include "util/net_loop.h"
#include "util/strf.h"
#include "ws_frame_client.h"

using namespace std::chrono;
using tav::test::WsFrameClient;

namespace {

double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// What the machine allows right now: the gaps of a bare thread waking on an 85 ms grid, with no
// frame to build or send. The stream's gaps cannot be steadier than these.
class BareTicker {
public:
    BareTicker()
        : t_([this] {
              auto next = steady_clock::now() + 85ms;
              auto last = steady_clock::now();
              while (!stop_.load()) {
                  std::this_thread::sleep_until(next);
                  auto now = steady_clock::now();
                  {
                      std::lock_guard lk(mu_);
                      gaps_.push_back(duration<double, std::milli>(now - last).count());
                  }
                  last = now;
                  next += 85ms;
                  while (next <= now) next += 85ms;
              }
          }) {}
    ~BareTicker() {
        stop_.store(true);
        t_.join();
    }
    std::vector<double> gaps() {
        std::lock_guard lk(mu_);
        return gaps_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<double> gaps_;
    std::thread t_;
};

// One run's figures as a JSON object.
std::string run(tav::App& app, int clients, int seconds) {
    std::vector<std::unique_ptr<WsFrameClient>> pages;
    for (int i = 0; i < clients; ++i) {
        pages.push_back(std::make_unique<WsFrameClient>(app.port(), app.pageKey()));
        pages.back()->timesOnly(true);
    }
    pages[0]->send({{"t", "scope"}, {"a", "start"}});
    std::this_thread::sleep_for(1s);  // settle
    std::size_t from = pages[0]->frameCount();
    double cpu0 = cpuSeconds();
    auto t0 = steady_clock::now();
    double bareP99;
    {
        BareTicker bare;
        std::this_thread::sleep_for(seconds * 1s);
        bareP99 = quantile(bare.gaps(), 0.99);
    }
    double cpu = cpuSeconds() - cpu0;
    double wall = duration<double>(steady_clock::now() - t0).count();
    auto times = pages[0]->times();
    pages[0]->send({{"t", "scope"}, {"a", "stop"}});

    std::vector<double> gaps;
    for (std::size_t i = from + 1; i < times.size(); ++i)
        if (times[i] <= t0 + seconds * 1s)
            gaps.push_back(duration<double, std::milli>(times[i] - times[i - 1]).count());
    std::size_t frames = gaps.size();
    std::sort(gaps.begin(), gaps.end());
    double fps = frames / wall;
    double nominal = 1000.0 / 85.0;
    double p50 = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    double mx = gaps.empty() ? 0 : gaps.back();
    std::printf(
        "%2d page(s), %d s: %zu frames, %.3f fps = %.4f x nominal (target 1.00 +/- 0.01); "
        "gap p50 %.1f ms, p99 %.1f ms (target < 95), max %.1f ms\n",
        clients, seconds, frames, fps, fps / nominal, p50, p99, mx);
    std::printf(
        "           a bare 85 ms ticker meanwhile: gap p99 %.1f ms (the machine's own limit now)\n",
        bareP99);
    std::printf(
        "           process CPU %.3f s = %.1f us per frame (server and the in-process pages)\n",
        cpu, frames ? cpu / frames * 1e6 : 0.0);
    std::this_thread::sleep_for(300ms);
    return tav::strf(
        "{\"pages\":%d,\"frames\":%zu,\"fps\":%.4f,\"ratio\":%.4f,\"gapP50Ms\":%.2f,\"gapP99Ms\":%."
        "2f,"
        "\"gapMaxMs\":%.2f,\"bareGapP99Ms\":%.2f,\"cpuUsPerFrame\":%.1f}",
        clients, frames, fps, fps / nominal, p50, p99, mx, bareP99,
        frames ? cpu / frames * 1e6 : 0.0);
}

// How late work on a network loop runs, as a rigctl line would: a probe posted every 5 ms,
// first with the loop idle, then with a demonstration scope ticking on it and sending to `pages`
// pages of `app`. The difference is what the ticks cost the loop's other clients.
std::string loopDelay(tav::App& app, int pages, int seconds) {
    std::vector<std::unique_ptr<WsFrameClient>> clients;
    for (int i = 0; i < pages; ++i) {
        clients.push_back(std::make_unique<WsFrameClient>(app.port(), app.pageKey()));
        clients.back()->timesOnly(true);
    }
    tav::NetLoop loop;
    auto probe = [&] {
        std::vector<double> late;
        const auto end = steady_clock::now() + seconds * 1s;
        while (steady_clock::now() < end) {
            const auto posted = steady_clock::now();
            auto ran = std::make_shared<std::promise<double>>();
            boost::asio::post(loop.context(), [posted, ran] {
                ran->set_value(duration<double, std::milli>(steady_clock::now() - posted).count());
            });
            late.push_back(ran->get_future().get());
            std::this_thread::sleep_for(5ms);
        }
        return late;
    };
    const std::vector<double> idle = probe();
    tav::ScopeHost host;
    host.pushFrame = [&](std::string f) { app.pages().broadcastBin(std::move(f)); };
    auto scope = tav::newScope(host, loop.context());
    scope->start();
    const std::vector<double> ticking = probe();
    scope->end();
    auto worst = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    std::printf(
        "%2d page(s): work on the network loop waits p99 %.2f ms, max %.2f ms with the scope "
        "ticking there; idle p99 %.2f ms, max %.2f ms\n",
        pages, quantile(ticking, 0.99), worst(ticking), quantile(idle, 0.99), worst(idle));
    return tav::strf(
        "{\"pages\":%d,\"loopWaitP99Ms\":%.3f,\"loopWaitMaxMs\":%.3f,\"idleP99Ms\":%.3f,"
        "\"idleMaxMs\":%.3f}",
        pages, quantile(ticking, 0.99), worst(ticking), quantile(idle, 0.99), worst(idle));
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    // The synthesis alone, the bulk of a demo frame's cost.
    const int n = 2000;
    double c0 = cpuSeconds();
    unsigned sink = 0;
    for (int i = 0; i < n; ++i) sink += tav::demoFrame(7'074'000, 6, i * 0.08)[500];
    std::printf("demo synthesis: %.1f us CPU per frame (%u)\n", (cpuSeconds() - c0) / n * 1e6,
                sink & 1);

    auto dir = std::filesystem::temp_directory_path() / "tav-scope-bench";
    std::filesystem::create_directories(dir);
    {
        tav::App app(dir.string());
        app.scope().createScope();
        std::string error;
        if (!app.listen(error)) {
            std::fprintf(stderr, "listen: %s\n", error.c_str());
            return 1;
        }
        std::string one = run(app, 1, seconds);
        std::string ten = run(app, 10, seconds);
        const int probing = std::min(seconds, 10);
        std::string loopOne = loopDelay(app, 1, probing);
        std::string loopTen = loopDelay(app, 10, probing);
        std::printf("{\"bench\":\"scope\",\"runs\":[%s,%s],\"loop\":[%s,%s]}\n", one.c_str(),
                    ten.c_str(), loopOne.c_str(), loopTen.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Round trip of "FA;" on the virtual CAT port: a client on the pseudo-terminal's link, the
// answer made from the engine's state (engine over the simulated radio). Prints figures, and
// last a JSON line for bench/run; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cat/engine.h"
#include "platform/pty.h"
#include "platform/serial.h"
#include "sim/sim_radio.h"
#include "util/strf.h"
#include "vcat/answers.h"
#include "vcat/port.h"

using Clock = std::chrono::steady_clock;

namespace {

// One "FA;" and its answer, read to its ";".
bool roundTrip(tav::ByteStream& line, char* buf, size_t cap) {
    if (!line.write("FA;").empty()) return false;
    size_t got = 0;
    while (got == 0 || buf[got - 1] != ';') {
        tav::ReadResult r = line.read(buf + got, cap - got);
        if (r.failed() || r.n == 0 || (got += r.n) == cap) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const std::string link =
        (std::filesystem::temp_directory_path() /
         tav::strf("vcat_bench_%lld",
                   static_cast<long long>(Clock::now().time_since_epoch().count())))
            .string();

    auto engine =
        std::make_shared<tav::Engine>(std::make_unique<tav::SimRadio>(), "demo", 38400, true);
    engine->start();
    while (!engine->snapshot().contains("freqA"))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::string error;
    auto stream = tav::platform::openVirtualPort(link, error);
    if (!stream) {
        std::printf("virtual port: %s\n", error.c_str());
        return 1;
    }
    tav::vcat::Port port(std::move(stream), [engine] { return engine; },
                         {[](const std::string&) {}, [] {}});
    port.start();
    auto client = tav::platform::openSerial(link, 38400, false, false, error);
    if (!client) {
        std::printf("client: %s\n", error.c_str());
        return 1;
    }

    char buf[256];
    bool ok = true;
    for (int i = 0; i < 200 && ok; ++i) ok = roundTrip(*client, buf, sizeof buf);  // warm-up
    std::vector<double> lat;
    lat.reserve(static_cast<size_t>(count));
    const auto start = Clock::now();
    for (int i = 0; i < count && ok; ++i) {
        const auto t0 = Clock::now();
        ok = roundTrip(*client, buf, sizeof buf);
        lat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    ok = ok && !lat.empty();
    std::sort(lat.begin(), lat.end());
    const double p50 = ok ? lat[lat.size() / 2] : 0, p99 = ok ? lat[lat.size() * 99 / 100] : 0;

    // The same answer without the line: the snapshot and the answer alone, in this thread. What
    // the round trip adds is the pseudo-terminal's delivery, both ways, and the port's thread.
    std::vector<double> core;
    core.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        auto a = tav::vcat::answer("FA", engine->snapshot());
        core.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        if (a.reply.empty()) ok = false;
    }
    std::sort(core.begin(), core.end());
    const double coreP50 = core[core.size() / 2], coreP99 = core[core.size() * 99 / 100];
    std::printf("virtual port round trip of \"FA;\" (%d after 200 of warm-up)\n", count);
    std::printf("p50 %.1f us, p99 %.1f us, %.0f round trips/s%s\n", p50, p99,
                ok ? static_cast<double>(lat.size()) / secs : 0.0, ok ? "" : "  (failed)");
    std::printf("answer alone: p50 %.1f us, p99 %.1f us\n", coreP50, coreP99);
    std::printf(
        "{\"bench\":\"vcat\",\"ok\":%s,\"p50Us\":%.1f,\"p99Us\":%.1f,\"perSecond\":%.0f,"
        "\"answerP50Us\":%.1f,\"answerP99Us\":%.1f}\n",
        ok ? "true" : "false", p50, p99, ok ? static_cast<double>(lat.size()) / secs : 0.0, coreP50,
        coreP99);

    client->close();
    port.stop();
    engine->close();
    return ok ? 0 : 1;
}

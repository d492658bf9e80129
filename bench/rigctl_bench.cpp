// Round-trip latency of "f" against our rigctl server (engine + simulated radio behind it) and,
// in the same run, against Hamlib's rigctld with its dummy radio; with "flrig" as the second
// argument, of rig.get_vfo against our flrig server (flrig itself is not in Debian 12, so the
// figure stands alone). Prints figures, and last a JSON line for bench/run; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "cat/engine.h"
#include "flrig/server.h"
#include "flrig/xmlrpc.h"
#include "rigctl/engine_rig.h"
#include "rigctl/server.h"
#include "sim/sim_radio.h"
#include "util/net_loop.h"
#include "util/strf.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The figures stay zero unless ok is set, so a failed run prints and reports zeros next to its
// failed mark.
struct Result {
    double p50us = 0, p99us = 0, perSecond = 0;
    bool ok = false;
};

// Loopback only. Nagle's algorithm is turned off so that a small request leaves at once and its
// wait does not count as server latency. The option call overwrites ec, so failing to set it also
// counts as a failed connection.
bool connectTo(tcp::socket& s, int port) {
    boost::system::error_code ec;
    s.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
    if (!ec) s.set_option(tcp::no_delay(true), ec);
    return !ec;
}

// What a client sends, and how its answer ends.
struct Exchange {
    std::string request;
    // A view, not a copy: the text must outlive the Exchange. Both exchanges here point at string
    // literals.
    std::string_view end;
};

const Exchange kRigctl{"f\n", "\n"};

// Content-Length is taken from the formatted body, so the two cannot drift apart. The end mark
// includes the final line break: without it, those two bytes could be left over and open the next
// answer.
Exchange flrigExchange() {
    const std::string body = tav::flrig::formatCall("rig.get_vfo", {});
    return {tav::strf("POST /RPC2 HTTP/1.1\r\nHost: 127.0.0.1:12345\r\nContent-Type: text/xml\r\n"
                      "Content-Length: %zu\r\n\r\n",
                      body.size()) +
                body,
            "</methodResponse>\r\n"};
}

// One request and its whole answer.
bool roundTrip(tcp::socket& s, const Exchange& x, std::string& got) {
    boost::system::error_code ec;
    asio::write(s, asio::buffer(x.request), ec);
    if (ec) return false;
    got.clear();
    char buf[4096];
    // An answer may arrive in several pieces, so the end is looked for in everything gathered so
    // far. This works because a connection has one request outstanding at a time. An answer that
    // passes 64 KiB without its end counts as failed.
    for (;;) {
        size_t n = s.read_some(asio::buffer(buf), ec);
        if (ec) return false;
        got.append(buf, n);
        if (got.ends_with(x.end)) return true;
        if (got.size() > 65536) return false;
    }
}

// Runs one thread per client, each with its own io_context and connection. A thread writes only
// its own slots of lat and ok, and they are read after the joins, so no lock is needed. ok holds
// char because vector<bool> packs neighbours into shared bytes, which threads could not write
// independently.
Result measure(int port, int clients, int perClient, const Exchange& x) {
    std::vector<std::vector<double>> lat(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    std::vector<char> ok(static_cast<size_t>(clients), 0);
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            asio::io_context io;
            tcp::socket s(io);
            if (!connectTo(s, port)) return;
            std::string got;
            for (int i = 0; i < 200; ++i)
                if (!roundTrip(s, x, got)) return;  // warm-up
            auto& mine = lat[static_cast<size_t>(c)];
            // Room is made beforehand so that growing the vector does not eat into the requests
            // per second.
            mine.reserve(static_cast<size_t>(perClient));
            for (int i = 0; i < perClient; ++i) {
                auto t0 = Clock::now();
                if (!roundTrip(s, x, got)) return;
                mine.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            // Reached only after every exchange succeeded; an early return leaves 0, and one such
            // client fails the whole run.
            ok[static_cast<size_t>(c)] = 1;
        });
    }
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    Result r;
    std::vector<double> all;
    for (auto& v : lat) all.insert(all.end(), v.begin(), v.end());
    // The empty check also protects the indexing below, for instance when perClient is 0.
    r.ok = std::all_of(ok.begin(), ok.end(), [](char x) { return x != 0; }) && !all.empty();
    if (!r.ok) return r;
    std::sort(all.begin(), all.end());
    r.p50us = all[all.size() / 2];
    // With 20000 samples this is index 19800, and the median above is index 10000. The division
    // rounds down, so the index stays below the size.
    r.p99us = all[all.size() * 99 / 100];
    // The clock started before the threads did, so the warm-up requests are counted too: 8 clients
    // at 5000 make 8 * 5200 = 41600. Connecting is also inside that time.
    r.perSecond = static_cast<double>(clients) * (perClient + 200) / secs;
    return r;
}

// Binding to port 0 lets the system pick a number. The acceptor closes on return, which leaves the
// port for rigctld to bind.
int freePort() {
    asio::io_context io;
    tcp::acceptor a(io, {asio::ip::address_v4::loopback(), 0});
    return a.local_endpoint().port();
}

// Up to 100 attempts 50 ms apart, so about 5 s before giving up on a port that refuses.
bool waitListening(int port) {
    for (int i = 0; i < 100; ++i) {
        asio::io_context io;
        tcp::socket s(io);
        if (connectTo(s, port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

// Our flrig server alone, one and eight kept connections.
void flrigRun(tav::NetLoop& loop, const std::shared_ptr<tav::rigctl::RigAccess>& rig,
              int perClient) {
    auto server = tav::FlrigServer::start(loop.context(), 0, tav::rigctl::sharedAccess(rig), {});
    const Exchange x = flrigExchange();
    std::printf("flrig round trip of rig.get_vfo (%d requests per client after 200 of warm-up)\n",
                perClient);
    std::printf("%-10s %8s %10s %10s %12s\n", "server", "clients", "p50 us", "p99 us",
                "requests/s");
    std::string rows;
    for (int clients : {1, 8}) {
        // Eight clients send a quarter each: 20000 becomes 8 * 5000, twice the total of the single
        // client rather than eight times.
        Result a = measure(server->port(), clients, clients == 1 ? perClient : perClient / 4, x);
        std::printf("%-10s %8d %10.1f %10.1f %12.0f%s\n", "ours", clients, a.p50us, a.p99us,
                    a.perSecond, a.ok ? "" : "  (failed)");
        if (!rows.empty()) rows += ",";
        rows +=
            tav::strf("{\"clients\":%d,\"ok\":%s,\"p50Us\":%.1f,\"p99Us\":%.1f,\"perSecond\":%.0f}",
                      clients, a.ok ? "true" : "false", a.p50us, a.p99us, a.perSecond);
    }
    std::printf("{\"bench\":\"flrig\",\"rows\":[%s]}\n", rows.c_str());
    server->stop();
    server->waitIdle(std::chrono::seconds(5));
}

int main(int argc, char** argv) {
    // Below 4, the eight-client run gets 0 requests each and is shown as failed.
    int perClient = argc > 1 ? std::atoi(argv[1]) : 20000;

    auto engine =
        std::make_shared<tav::Engine>(std::make_unique<tav::SimRadio>(), "demo", 38400, true);
    engine->start();
    tav::NetLoop loop;
    if (argc > 2 && std::string(argv[2]) == "flrig") {
        flrigRun(
            loop,
            std::make_shared<tav::rigctl::EngineRig>([engine] { return engine; }, tav::Keyer{}),
            perClient);
        engine->close();
        return 0;
    }
    auto server = tav::RigCtl::start(loop.context(), 0,
                                     [engine](const std::string&) {
                                         // Each call builds a new EngineRig, all over the one
                                         // engine.
                                         return std::make_shared<tav::rigctl::EngineRig>(
                                             [engine] { return engine; }, tav::Keyer{});
                                     },
                                     {});
    int ours = server->port();

    int theirs = freePort();
    std::string pidFile = tav::strf("/tmp/rigctl_bench_rigctld_%d.pid", theirs);
    // The shell puts rigctld in the background and writes its process id to the file, since
    // system() does not return it.
    std::string start = tav::strf("rigctld -m 1 -T 127.0.0.1 -t %d >/dev/null 2>&1 & echo $! > %s",
                                  theirs, pidFile.c_str());
    // The shell's status is that of echo, so it is 0 even when rigctld is not installed; the
    // connection attempt is what really decides.
    bool haveRigctld = std::system(start.c_str()) == 0 && waitListening(theirs);
    long pid = 0;
    std::ifstream(pidFile) >> pid;

    std::printf("rigctl round trip of \"f\" (%d requests per client after 200 of warm-up)\n",
                perClient);
    std::printf("%-10s %8s %10s %10s %12s\n", "server", "clients", "p50 us", "p99 us",
                "requests/s");
    std::string rows;
    auto row = [&rows](int clients, const Result& a, const Result& b) {
        if (!rows.empty()) rows += ",";
        rows += tav::strf("{\"clients\":%d,\"ok\":%s,\"oursP50Us\":%.1f,\"oursP99Us\":%.1f",
                          clients, a.ok ? "true" : "false", a.p50us, a.p99us);
        // The rigctld fields are left out when it has no valid run, so a reader of the JSON never
        // takes zeros for measurements. A valid b has samples behind its p99, the divisor here.
        if (b.ok)
            rows += tav::strf(",\"rigctldP50Us\":%.1f,\"rigctldP99Us\":%.1f,\"p99Ratio\":%.3f",
                              b.p50us, b.p99us, a.ok ? a.p99us / b.p99us : 0.0);
        rows += "}";
    };
    for (int clients : {1, 8}) {
        int n = clients == 1 ? perClient : perClient / 4;
        Result a = measure(ours, clients, n, kRigctl);
        std::printf("%-10s %8d %10.1f %10.1f %12.0f%s\n", "ours", clients, a.p50us, a.p99us,
                    a.perSecond, a.ok ? "" : "  (failed)");
        if (!haveRigctld) {
            std::printf("%-10s %8d  (rigctld not available)\n", "rigctld", clients);
            row(clients, a, Result{});
            continue;
        }
        Result b = measure(theirs, clients, n, kRigctl);
        std::printf("%-10s %8d %10.1f %10.1f %12.0f%s\n", "rigctld", clients, b.p50us, b.p99us,
                    b.perSecond, b.ok ? "" : "  (failed)");
        // Below 1 is better for the two latencies, above 1 for requests per second: 40 us against
        // 100 us gives 0.40.
        if (a.ok && b.ok)
            std::printf("%-10s %8d %10.2f %10.2f %12.2f   (ours / rigctld; p99 target <= 0.50)\n",
                        "ratio", clients, a.p50us / b.p50us, a.p99us / b.p99us,
                        a.perSecond / b.perSecond);
        row(clients, a, b);
    }
    std::printf("{\"bench\":\"rigctl\",\"rigctld\":%s,\"rows\":[%s]}\n",
                haveRigctld ? "true" : "false", rows.c_str());

    // pid stays 0 if the file could not be read. The test matters because kill with 0 or a
    // negative number addresses a whole process group.
    if (pid > 0) std::system(tav::strf("kill %ld", pid).c_str());
    std::remove(pidFile.c_str());
    // The server stops and gets up to 5 s to go idle before the engine its rigs use is closed.
    server->stop();
    server->waitIdle(std::chrono::seconds(5));
    engine->close();
    return 0;
}

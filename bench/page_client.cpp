// One page attached to a running program, as bench/program_bench.mjs needs it: starts the
// demonstration and the scope, reads every frame for the given time, then reports what arrived.
// Usage: page_client <port> <page key> <seconds>. Prints "attached" once the first frame is in,
// and last a JSON line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ws_frame_client.h"

using namespace std::chrono;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: page_client <port> <page key> <seconds>\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    int seconds = std::max(1, std::atoi(argv[3]));
    tav::test::WsFrameClient page(static_cast<std::uint16_t>(port), argv[2]);
    if (!page.ok()) {
        std::fprintf(stderr, "page_client: no WebSocket at port %d\n", port);
        return 1;
    }
    page.timesOnly(true);
    page.send({{"t", "demo"}});
    page.send({{"t", "scope"}, {"a", "start"}});
    auto giveUp = steady_clock::now() + 10s;
    while (page.frameCount() == 0 && steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    if (page.frameCount() == 0) {
        std::fprintf(stderr, "page_client: no frame in 10 s\n");
        return 1;
    }
    std::printf("attached\n");
    std::fflush(stdout);
    std::size_t from = page.frameCount();
    auto t0 = steady_clock::now();
    std::this_thread::sleep_for(seconds * 1s);
    std::size_t frames = page.frameCount() - from;
    double wall = duration<double>(steady_clock::now() - t0).count();
    std::printf("{\"bench\":\"page_client\",\"frames\":%zu,\"fps\":%.3f}\n", frames, frames / wall);
    std::fflush(stdout);
    return 0;
}

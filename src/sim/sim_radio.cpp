#include "sim/sim_radio.h"

#include <algorithm>
#include <chrono>

#include "sim/sim_commands.h"

namespace tav {
namespace {

constexpr auto readWait = std::chrono::milliseconds(100);  // a serial port's read time-out
const char* const endOfStream = "EOF";

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

SimRadio::SimRadio(const Clock& clock, uint64_t seed)
    : clock(clock), model(initialSimModel()), start(clock.now()), rng(seed) {}

ReadResult SimRadio::read(char* buf, size_t cap) {
    std::unique_lock lock(mu);
    pending.wait_for(lock, readWait, [&] { return closed || !out.empty(); });
    if (closed) return {0, endOfStream};
    const size_t n = std::min(out.size(), cap);
    out.copy(buf, n);
    out.erase(0, n);
    return {n, {}};
}

std::string SimRadio::write(std::string_view bytes) {
    {
        std::lock_guard lock(mu);
        if (closed) return endOfStream;
        // Each call stands alone: a command cut across two writes is two commands.
        while (!bytes.empty()) {
            const size_t semi = bytes.find(';');
            std::string_view piece = trimmed(bytes.substr(0, semi));
            if (!piece.empty()) command(piece);
            bytes.remove_prefix(semi == std::string_view::npos ? bytes.size() : semi + 1);
        }
    }
    pending.notify_all();
    return {};
}

void SimRadio::close() {
    {
        std::lock_guard lock(mu);
        closed = true;
        out.clear();
    }
    pending.notify_all();
}

void SimRadio::command(std::string_view text) {
    const double seconds = std::chrono::duration<double>(clock.now() - start).count();
    if (auto answer = sim::command(model, text, seconds, rng)) reply(*answer);
}

void SimRadio::reply(std::string_view text) {
    out.append(text);
    out.push_back(';');
}

}  // namespace tav

/*
 * Plays the serial link in memory: write cuts its bytes into commands and runs them on the model,
 * which queues answers in out_ for read to hand out. Both hold mu_ while they touch this state.
 * After close, either one returns the end-of-stream error.
 */
#include "sim/sim_radio.h"

#include <algorithm>
#include <chrono>

#include "sim/sim_commands.h"

namespace tav {
namespace {

constexpr auto kReadWait = std::chrono::milliseconds(100);  // a serial port's read time-out
const char* const kEndOfStream = "EOF";

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

SimRadio::SimRadio(const Clock& clock, uint64_t seed)
    : clock_(clock), model_(initialSimModel()), start_(clock.now()), rng_(seed) {}

ReadResult SimRadio::read(char* buf, size_t cap) {
    std::unique_lock lock(mu_);
    pending_.wait_for(lock, kReadWait, [&] { return closed_ || !out_.empty(); });
    if (closed_) return {0, kEndOfStream};
    // Answers longer than cap are split, the rest staying queued for the next read; after a
    // time-out n is 0.
    const size_t n = std::min(out_.size(), cap);
    out_.copy(buf, n);
    out_.erase(0, n);
    return {n, {}};
}

std::string SimRadio::write(std::string_view bytes) {
    {
        std::lock_guard lock(mu_);
        if (closed_) return kEndOfStream;
        // Each call stands alone: a command cut across two writes is two commands.
        while (!bytes.empty()) {
            const size_t semi = bytes.find(';');
            // Without a semicolon the whole tail is taken, so an unterminated command runs too:
            // "FA; ;ID" runs FA and ID and skips the blank piece.
            std::string_view piece = trimmed(bytes.substr(0, semi));
            if (!piece.empty()) command(piece);
            bytes.remove_prefix(semi == std::string_view::npos ? bytes.size() : semi + 1);
        }
    }
    pending_.notify_all();
    return {};
}

void SimRadio::close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
        out_.clear();
    }
    pending_.notify_all();
}

void SimRadio::command(std::string_view text) {
    const double seconds = std::chrono::duration<double>(clock_.now() - start_).count();
    // Commands taken silently return no value and queue nothing.
    if (auto answer = sim::command(model_, text, seconds, rng_)) reply(*answer);
}

void SimRadio::reply(std::string_view text) {
    out_.append(text);
    out_.push_back(';');
}

}  // namespace tav

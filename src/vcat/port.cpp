#include "vcat/port.h"

#include <system_error>
#include <vector>

#include "cat/engine.h"
#include "util/strf.h"

namespace tav::vcat {

namespace {
// After a failed read (no client holds the port), before the next look.
constexpr auto kIdleRetry = std::chrono::milliseconds(100);
}  // namespace

Port::Port(std::unique_ptr<ByteStream> stream, EngineFn engine, PortHooks hooks)
    : stream_(std::move(stream)),
      engine_(std::move(engine)),
      hooks_(std::move(hooks)),
      keyer_{newKeyerId(), "port CAT virtuel"} {}

Port::~Port() {
    stop();
}

bool Port::start() {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        hooks_.logf(strf("port CAT virtuel : démarrage impossible (%s)", e.what()));
        return false;
    }
    return true;
}

void Port::stop() {
    {
        std::lock_guard lk(mu_);
        if (stop_) return;
        stop_ = true;
    }
    cv_.notify_all();
    stream_->close();  // releases a read under way
    if (thread_.joinable()) thread_.join();
    // The thread is gone: its state can be read here.
    clientGone();
}

bool Port::waitStop(std::chrono::milliseconds d) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, d, [&] { return stop_; });
}

void Port::run() {
    char buf[256];
    std::vector<std::string> cmds;
    for (;;) {
        {
            std::lock_guard lk(mu_);
            if (stop_) return;
        }
        ReadResult r = stream_->read(buf, sizeof buf);
        if (r.failed()) {
            clientGone();
            if (waitStop(kIdleRetry)) return;
            continue;
        }
        if (r.n == 0) continue;
        if (!present_.exchange(true)) hooks_.logf("port CAT virtuel : client présent");
        cmds.clear();
        splitter_.feed(std::string_view(buf, r.n), cmds);
        for (const auto& c : cmds) serve(c);
    }
}

void Port::clientGone() {
    splitter_.reset();
    if (!present_.exchange(false)) return;
    // Whatever it keyed, by a setting or by raw text, ends with it (the engine says so).
    if (auto e = engine_()) e->release(keyer_.id);
    hooks_.logf("port CAT virtuel : client parti");
    hooks_.clientLeft();
}

void Port::serve(const std::string& cmd) {
    auto engine = engine_();
    if (!engine) {
        stream_->write(kRefused);
        return;
    }
    Answer a = answer(cmd, engine->snapshot());
    for (const auto& [key, value] : a.sets) engine->set(key, value, keyer_);
    if (!a.act.empty()) engine->act(a.act, a.actArgs, keyer_);
    if (a.route != Route::Local) {
        const auto next = lastPass_ + kPassSpacing;
        const auto now = std::chrono::steady_clock::now();
        if (now < next && waitStop(std::chrono::ceil<std::chrono::milliseconds>(next - now)))
            return;
        lastPass_ = std::chrono::steady_clock::now();
    }
    switch (a.route) {
        case Route::Local:
            break;
        case Route::Send:
            // Refused when the radio's queue is full: the client hears the radio's refusal.
            if (!engine->send(cmd + ";", keyer_)) a.reply = kRefused;
            break;
        case Route::Ask:
            // No answer in time: the client hears nothing, as from a radio that did not answer.
            if (auto line = engine->request(cmd + ";", cmd, kAskTimeout, keyer_))
                a.reply = *line + ";";
            break;
    }
    if (!a.reply.empty()) stream_->write(a.reply);
}

}  // namespace tav::vcat

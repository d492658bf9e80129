#include "scope/scope.h"

#include <algorithm>
#include <system_error>

#include "scope/ft4222.h"
#include "util/strf.h"

namespace tav {

namespace {

std::uint32_t le32At(const Bytes& f, std::size_t at) {
    return std::uint32_t{f[at]} | (std::uint32_t{f[at + 1]} << 8) |
           (std::uint32_t{f[at + 2]} << 16) | (std::uint32_t{f[at + 3]} << 24);
}

}  // namespace

Scope::Scope(ScopeHost h, HwSource& source, const Clock& c)
    : host(std::move(h)), hw(source), clock(c) {}

Scope::~Scope() {
    end();
}

void Scope::end() {
    std::vector<Worker> all;
    {
        std::lock_guard lk(mu);
        if (stop) stop->fire();
        running_ = false;
        all.swap(threads);
    }
    for (auto& w : all) w.t.join();
}

std::shared_ptr<Scope> newScope(ScopeHost host) {
    return std::make_shared<Scope>(std::move(host), ft4222::instance());
}

void Scope::log(const std::string& line) const {
    if (host.logf) host.logf(line);
}

bool Scope::demo() const {
    return host.demo ? host.demo() : true;
}

bool Scope::running() const {
    std::lock_guard lk(mu);
    return running_;
}

Json Scope::status() const {
    return Json{{"state", running() ? "running" : "idle"}};
}

void Scope::spawn(std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t;
    try {
        t = std::thread([body = std::move(body), done] {
            body();
            done->store(true);
        });
    } catch (const std::system_error& e) {
        log(strf("scope : démarrage impossible (%s)", e.what()));
        return;
    }
    std::vector<Worker> finished;
    {
        std::lock_guard lk(mu);
        // Threads of earlier runs that have ended are joined here, outside the lock.
        auto mid = std::partition(threads.begin(), threads.end(),
                                  [](const Worker& w) { return !w.done->load(); });
        std::move(mid, threads.end(), std::back_inserter(finished));
        threads.erase(mid, threads.end());
        threads.push_back({std::move(t), done});
    }
    for (auto& w : finished) w.t.join();
}

void Scope::start() {
    std::shared_ptr<OneShot> sig;
    {
        std::lock_guard lk(mu);
        if (running_) return;
        running_ = true;
        sig = stop = std::make_shared<OneShot>();
    }
    if (host.broadcastStatus) host.broadcastStatus(Json{{"state", "running"}});
    // A run reads the bridge only if it starts with a real radio, and then for its whole life.
    if (!demo()) spawn([this, sig] { hwReader(sig); });
    spawn([this, sig] { loop(sig); });
}

void Scope::stopScope() {
    {
        std::lock_guard lk(mu);
        if (!running_) return;
        running_ = false;
        stop->fire();
    }
    if (host.broadcastStatus) host.broadcastStatus(Json{{"state", "idle"}});
}

void Scope::cmd(const std::string& a) {
    if (a == "stop")
        stopScope();
    else if (a == "start" || a == "retry")
        start();
}

void Scope::setSpan(int idx) {
    std::lock_guard lk(mu);
    spanIdx = std::clamp(idx, 0, 9);
}

std::optional<Bytes> Scope::buildFrame() {
    return demo() ? buildDemo() : buildHardware();
}

std::optional<Bytes> Scope::buildDemo() {
    std::uint32_t freq = demoFrequency(host.snapshot ? host.snapshot() : std::nullopt);
    int span;
    double p;
    {
        std::lock_guard lk(mu);
        span = spanIdx;
        p = phase += 0.08;
    }
    return demoFrame(freq, span, p);
}

std::optional<Bytes> Scope::buildHardware() {
    std::shared_ptr<const Bytes> latest;
    SteadyTime at;
    {
        std::lock_guard lk(hwMu);
        latest = hwLatest;
        at = hwAt;
    }
    SteadyTime now = clock.now();
    if (!latest || now - at >= kStale) return std::nullopt;
    Bytes f = *latest;
    bool tx = host.txOn && host.txOn();
    std::lock_guard lk(recMu);
    recovery.apply(f, tx, now);
    return f;
}

bool Scope::hwStep(SteadyTime& lastGood) {
    std::optional<Bytes> f = hw.readHWFrame();
    SteadyTime now = clock.now();
    {
        std::lock_guard lk(hwMu);
        ++hwReads;
        if (f) {
            hwLatest = std::make_shared<const Bytes>(std::move(*f));
            hwAt = now;
            ++hwOk;
        }
    }
    if (f) {
        lastGood = now;
        return true;
    }
    if (now - lastGood > kResetAfter) {
        log("Spectre : flux FT4222 bloqué — réouverture du pont");
        hw.hwReset();
        lastGood = now;
    }
    return false;
}

void Scope::hwReader(std::shared_ptr<OneShot> sig) {
    log("Spectre : lecture FT4222 démarrée");
    SteadyTime lastGood = clock.now();
    hw.setLibraryPath(host.libPath ? host.libPath() : std::string());
    while (!sig->fired()) {
        if (hwStep(lastGood)) continue;  // drain the bridge as fast as it delivers
        if (sig->waitFor(kRetry)) break;
        // The operator may have typed a library path meanwhile.
        hw.setLibraryPath(host.libPath ? host.libPath() : std::string());
    }
}

void Scope::loop(std::shared_ptr<OneShot> sig) {
    using std::chrono::steady_clock;
    SteadyTime lastRate = clock.now();
    SteadyTime lastStats = lastRate;
    int count = 0;
    auto next = steady_clock::now() + kTick;
    auto wake = next;
    while (!sig->waitUntil(wake)) {
        if (auto f = buildFrame()) {
            if (host.pushFrame) host.pushFrame(std::string(f->begin(), f->end()));
            ++count;
        }
        SteadyTime now = clock.now();
        if (now - lastRate >= std::chrono::seconds(1)) {
            double fps = count / std::chrono::duration<double>(now - lastRate).count();
            if (host.broadcastStatus)
                host.broadcastStatus(Json{{"state", "running"}, {"fps", fps}});
            lastRate = now;
            count = 0;
        }
        if (!demo() && now - lastStats >= kStatsEvery) {
            logStats();
            lastStats = now;
        }
        // A ticker on a fixed grid: after a late frame one missed tick fires at once, the
        // others are dropped rather than bunched.
        next += kTick;
        auto real = steady_clock::now();
        wake = next;
        if (next <= real) {
            wake = real;
            while (next <= real) next += kTick;
        }
    }
}

void Scope::logStats() {
    long long reads, ok;
    std::shared_ptr<const Bytes> latest;
    SteadyTime at;
    {
        std::lock_guard lk(hwMu);
        reads = hwReads;
        ok = hwOk;
        latest = hwLatest;
        at = hwAt;
    }
    if (!latest) {
        log(strf(
            "Spectre FT4222 : aucune trame valide (lectures=%lld) — vérifier menu SCU-LAN10=ON, "
            "câble USB, LibFT4222",
            reads));
        return;
    }
    const Bytes& f = *latest;
    int lo = 255, hi = 0;
    long long sum = 0;
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        int v = levels(f)[i];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    long long ageMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - at).count();
    log(strf(
        "Spectre FT4222 : ok=%lld/%lld âge=%lldms span=%d vfo=%u niveaux[min=%d max=%d moy=%lld]",
        ok, reads, ageMs, f[24], le32At(f, 16), lo, hi, sum / static_cast<long long>(kLevelCount)));
}

}  // namespace tav

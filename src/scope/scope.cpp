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
    : host_(std::move(h)), hw_(source), clock_(c) {}

Scope::~Scope() {
    end();
}

void Scope::end() {
    std::vector<Worker> all;
    {
        std::lock_guard lk(mu_);
        if (stop_) stop_->fire();
        running_ = false;
        all.swap(threads_);
    }
    for (auto& w : all) w.t.join();
}

std::shared_ptr<Scope> newScope(ScopeHost host) {
    return std::make_shared<Scope>(std::move(host), Ft4222::instance());
}

void Scope::log(const std::string& line) const {
    if (host_.logf) host_.logf(line);
}

bool Scope::demo() const {
    return host_.demo ? host_.demo() : true;
}

bool Scope::running() const {
    std::lock_guard lk(mu_);
    return running_;
}

Json Scope::status() const {
    std::lock_guard lk(mu_);
    return statusLocked();
}

Json Scope::statusLocked() const {
    Json j{{"state", running_ ? "running" : "idle"}};
    if (running_ && !fault_.code.empty()) {
        j["fault"] = fault_.code;
        if (!fault_.searched.empty()) j["searched"] = fault_.searched;
    }
    return j;
}

void Scope::noteFault() {
    HwFault f = hw_.fault();
    Json d;
    {
        std::lock_guard lk(mu_);
        if (f == fault_ || !running_) return;
        fault_ = f;
        d = statusLocked();
    }
    // Once per change, not on every retry: the page keeps the notice up meanwhile.
    if (host_.broadcastStatus) host_.broadcastStatus(d);
    if (f.code == HwFault::kNoLibrary) {
        std::string list;
        for (const auto& p : f.searched) list += (list.empty() ? "" : ", ") + p;
        log(strf("Spectre : bibliothèque LibFT4222 introuvable (cherchée : %s) — %s", list.c_str(),
                 f.detail.c_str()));
    } else if (f.code == HwFault::kBridgeDenied) {
        log("Spectre : accès au pont FT4222 refusé (USB 0403:601c) — règle udev TAG+=\"uaccess\" "
            "ou un utilisateur autorisé");
    }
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
        std::lock_guard lk(mu_);
        // Threads of earlier runs that have ended are joined here, outside the lock.
        auto mid = std::partition(threads_.begin(), threads_.end(),
                                  [](const Worker& w) { return !w.done->load(); });
        std::move(mid, threads_.end(), std::back_inserter(finished));
        threads_.erase(mid, threads_.end());
        threads_.push_back({std::move(t), done});
    }
    for (auto& w : finished) w.t.join();
}

void Scope::start() {
    std::shared_ptr<OneShot> sig;
    {
        std::lock_guard lk(mu_);
        if (running_) return;
        running_ = true;
        fault_ = {};
        sig = stop_ = std::make_shared<OneShot>();
    }
    if (host_.broadcastStatus) host_.broadcastStatus(Json{{"state", "running"}});
    // A run reads the bridge only if it starts with a real radio, and then for its whole life.
    if (!demo()) spawn([this, sig] { hwReader(sig); });
    spawn([this, sig] { loop(sig); });
}

void Scope::stopScope() {
    {
        std::lock_guard lk(mu_);
        if (!running_) return;
        running_ = false;
        stop_->fire();
    }
    if (host_.broadcastStatus) host_.broadcastStatus(Json{{"state", "idle"}});
}

void Scope::cmd(const std::string& a) {
    if (a == "stop")
        stopScope();
    else if (a == "start" || a == "retry")
        start();
}

void Scope::setSpan(int idx) {
    std::lock_guard lk(mu_);
    spanIdx_ = std::clamp(idx, 0, 9);
}

std::optional<Bytes> Scope::buildFrame() {
    return demo() ? buildDemo() : buildHardware();
}

std::optional<Bytes> Scope::buildDemo() {
    std::uint32_t freq = demoFrequency(host_.snapshot ? host_.snapshot() : std::nullopt);
    int span;
    double p;
    {
        std::lock_guard lk(mu_);
        span = spanIdx_;
        p = phase_ += 0.08;
    }
    return demoFrame(freq, span, p);
}

std::optional<Bytes> Scope::buildHardware() {
    std::shared_ptr<const Bytes> latest;
    SteadyTime at;
    {
        std::lock_guard lk(hwMu_);
        latest = hwLatest_;
        at = hwAt_;
    }
    SteadyTime now = clock_.now();
    if (!latest || now - at >= kStale) return std::nullopt;
    Bytes f = *latest;
    bool tx = host_.txOn && host_.txOn();
    std::lock_guard lk(recMu_);
    recovery_.apply(f, tx, now);
    return f;
}

bool Scope::hwStep(SteadyTime& lastGood) {
    std::optional<Bytes> f = hw_.readHWFrame();
    SteadyTime now = clock_.now();
    {
        std::lock_guard lk(hwMu_);
        ++hwReads_;
        if (f) {
            hwLatest_ = std::make_shared<const Bytes>(std::move(*f));
            hwAt_ = now;
            ++hwOk_;
        }
    }
    noteFault();
    if (f) {
        lastGood = now;
        return true;
    }
    if (now - lastGood > kResetAfter) {
        log("Spectre : flux FT4222 bloqué — réouverture du pont");
        hw_.hwReset();
        lastGood = now;
    }
    return false;
}

void Scope::hwReader(std::shared_ptr<OneShot> sig) {
    log("Spectre : lecture FT4222 démarrée");
    SteadyTime lastGood = clock_.now();
    hw_.setLibraryPath(host_.libPath ? host_.libPath() : std::string());
    while (!sig->fired()) {
        if (hwStep(lastGood)) continue;  // drain the bridge as fast as it delivers
        if (sig->waitFor(kRetry)) break;
        // The operator may have typed a library path meanwhile.
        hw_.setLibraryPath(host_.libPath ? host_.libPath() : std::string());
    }
}

void Scope::loop(std::shared_ptr<OneShot> sig) {
    using std::chrono::steady_clock;
    SteadyTime lastRate = clock_.now();
    SteadyTime lastStats = lastRate;
    int count = 0;
    auto next = steady_clock::now() + kTick;
    auto wake = next;
    while (!sig->waitUntil(wake)) {
        if (auto f = buildFrame()) {
            if (host_.pushFrame) host_.pushFrame(std::string(f->begin(), f->end()));
            ++count;
        }
        SteadyTime now = clock_.now();
        if (now - lastRate >= std::chrono::seconds(1)) {
            double fps = count / std::chrono::duration<double>(now - lastRate).count();
            Json d;
            {
                std::lock_guard lk(mu_);
                d = statusLocked();
            }
            d["state"] = "running";  // this run's figure, even if a stop is just under way
            d["fps"] = fps;
            if (host_.broadcastStatus) host_.broadcastStatus(d);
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
        std::lock_guard lk(hwMu_);
        reads = hwReads_;
        ok = hwOk_;
        latest = hwLatest_;
        at = hwAt_;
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
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - at).count();
    log(strf(
        "Spectre FT4222 : ok=%lld/%lld âge=%lldms span=%d vfo=%u niveaux[min=%d max=%d moy=%lld]",
        ok, reads, ageMs, f[24], le32At(f, 16), lo, hi, sum / static_cast<long long>(kLevelCount)));
}

}  // namespace tav

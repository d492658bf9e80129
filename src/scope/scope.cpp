#include "scope/scope.h"

#include <algorithm>
#include <system_error>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "scope/ft4222.h"
#include "util/strf.h"

namespace tav {

namespace {

std::uint32_t le32At(const Bytes& f, std::size_t at) {
    return std::uint32_t{f[at]} | (std::uint32_t{f[at + 1]} << 8) |
           (std::uint32_t{f[at + 2]} << 16) | (std::uint32_t{f[at + 3]} << 24);
}

}  // namespace

struct Scope::Shared {
    std::mutex mu;
    std::condition_variable tickDone;
    Scope* scope = nullptr;  // null once the scope is being destroyed
    bool ticking = false;    // a tick is under way on the loop
};

// Shared by the run's pending tick and the scope; the timer and the figures below it are used
// on the loop's thread only.
struct Scope::Run {
    Run(boost::asio::io_context& io, std::shared_ptr<OneShot> s, SteadyTime clockNow)
        : timer(io),
          stop(std::move(s)),
          grid(std::chrono::steady_clock::now(), kTick),
          lastRate(clockNow),
          lastStats(clockNow) {}
    boost::asio::steady_timer timer;
    const std::shared_ptr<OneShot> stop;
    TickGrid grid;  // on real time, whatever the clock
    SteadyTime lastRate;
    SteadyTime lastStats;
    int count = 0;     // frames sent since lastRate
    int failures = 0;  // ticks in a row that threw
};

Scope::Scope(ScopeHost h, HwSource& source, boost::asio::io_context& io, const Clock& c)
    : host_(std::move(h)),
      hw_(source),
      io_(io),
      clock_(c),
      shared_(std::make_shared<Shared>()),
      mu_(shared_->mu) {
    shared_->scope = this;
}

Scope::~Scope() {
    {
        std::lock_guard lk(mu_);
        shared_->scope = nullptr;  // no tick starts after this; end() waits for one under way
    }
    end();
}

void Scope::end() {
    std::vector<Worker> all;
    std::shared_ptr<Run> run;
    {
        std::unique_lock lk(mu_);
        if (stop_) stop_->fire();
        running_ = false;
        run = std::move(run_);
        all.swap(threads_);
        // A tick under way still calls the host; a later one finds its run stopped.
        if (!io_.get_executor().running_in_this_thread())
            shared_->tickDone.wait(lk, [&] { return !shared_->ticking; });
    }
    cancelTicks(std::move(run));
    for (auto& w : all) w.t.join();
}

std::shared_ptr<Scope> newScope(ScopeHost host, boost::asio::io_context& io) {
    return std::make_shared<Scope>(std::move(host), Ft4222::instance(), io);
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
    auto sig = std::make_shared<OneShot>();
    auto run = std::make_shared<Run>(io_, sig, clock_.now());
    {
        std::lock_guard lk(mu_);
        if (running_) return;
        running_ = true;
        fault_ = {};
        stop_ = sig;
        run_ = run;
    }
    if (host_.broadcastStatus) host_.broadcastStatus(Json{{"state", "running"}});
    // A run reads the bridge only if it starts with a real radio, and then for its whole life.
    if (!demo()) spawn([this, sig] { hwReader(sig); });
    // The timer is only ever touched on the loop's thread.
    boost::asio::post(io_, [s = shared_, run] { arm(s, run, run->grid.first()); });
}

void Scope::stopScope() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lk(mu_);
        if (!running_) return;
        running_ = false;
        stop_->fire();
        run = std::move(run_);
    }
    cancelTicks(std::move(run));
    if (host_.broadcastStatus) host_.broadcastStatus(Json{{"state", "idle"}});
}

void Scope::cancelTicks(std::shared_ptr<Run> run) {
    // A tick already due finds the run stopped; this only spares the wait for it.
    if (run) boost::asio::post(io_, [run] { run->timer.cancel(); });
}

void Scope::arm(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Run>& run,
                SteadyTime wake) {
    run->timer.expires_at(wake);
    run->timer.async_wait([shared, run](boost::system::error_code ec) {
        if (ec) return;  // cancelled: the run stopped
        Scope* scope;
        {
            std::lock_guard lk(shared->mu);
            // The run's timer goes with the last of its handlers.
            if (!shared->scope || run->stop->fired()) return;
            scope = shared->scope;
            shared->ticking = true;
        }
        // Cleared however the tick ends, so that end() never waits for a tick that threw.
        struct Done {
            Shared& s;
            ~Done() {
                {
                    std::lock_guard lk(s.mu);
                    s.ticking = false;
                }
                s.tickDone.notify_all();
            }
        };
        {
            Done done{*shared};
            // Handled while the tick still counts as under way: the scope cannot go meanwhile.
            try {
                scope->tick(*run);
                run->failures = 0;
            } catch (const std::exception& e) {
                if (!scope->tickFailed(*run, e.what())) return;
            }
        }
        arm(shared, run, run->grid.after(std::chrono::steady_clock::now()));
    });
}

bool Scope::tickFailed(Run& run, const std::string& why) {
    if (++run.failures == 1) log(strf("Spectre : image manquée (%s)", why.c_str()));
    if (run.failures < kTickFailuresStop) return true;
    // Said as stopped, with the reason: a status that says running over no frames misleads.
    log(strf("Spectre arrêté : %d images manquées de suite (%s)", run.failures, why.c_str()));
    {
        std::lock_guard lk(mu_);
        if (!running_ || run_.get() != &run) return false;
        running_ = false;
        stop_->fire();
        run_.reset();
    }
    if (host_.broadcastStatus) host_.broadcastStatus(Json{{"state", "idle"}, {"error", why}});
    return false;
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
        std::lock_guard lk(mu_);
        latest = hwLatest_;
        at = hwAt_;
    }
    SteadyTime now = clock_.now();
    if (!latest || now - at >= kStale) return std::nullopt;
    Bytes f = *latest;
    bool tx = host_.txOn && host_.txOn();
    std::lock_guard lk(mu_);
    recovery_.apply(f, tx, now);  // two passes over 845 levels
    return f;
}

bool Scope::hwStep(SteadyTime& lastGood) {
    std::optional<Bytes> f = hw_.readHWFrame();
    SteadyTime now = clock_.now();
    {
        std::lock_guard lk(mu_);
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

void Scope::tick(Run& run) {
    if (auto f = buildFrame()) {
        if (host_.pushFrame) host_.pushFrame(std::string(f->begin(), f->end()));
        ++run.count;
    }
    SteadyTime now = clock_.now();
    if (now - run.lastRate >= std::chrono::seconds(1)) {
        double fps = run.count / std::chrono::duration<double>(now - run.lastRate).count();
        Json d;
        {
            std::lock_guard lk(mu_);
            d = statusLocked();
        }
        d["state"] = "running";  // this run's figure, even if a stop is just under way
        d["fps"] = fps;
        if (host_.broadcastStatus) host_.broadcastStatus(d);
        run.lastRate = now;
        run.count = 0;
    }
    if (!demo() && now - run.lastStats >= kStatsEvery) {
        logStats();
        run.lastStats = now;
    }
}

void Scope::logStats() {
    long long reads, ok;
    std::shared_ptr<const Bytes> latest;
    SteadyTime at;
    {
        std::lock_guard lk(mu_);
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

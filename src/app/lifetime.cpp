// The program's life on the desktop: one copy at a time, the idle quit, the orderly shutdown
// and the self-update.
#include "app/lifetime.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/app.h"
#include "app/log.h"
#include "app/update_watcher.h"
#include "platform/paths.h"

namespace tav {

namespace {

constexpr auto kIdleQuitDelay = std::chrono::seconds(3);
constexpr auto kInstanceRetry = std::chrono::milliseconds(100);

#ifdef _WIN32
constexpr bool kExeHasExtension = true;
#else
constexpr bool kExeHasExtension = false;
#endif

}  // namespace

std::unique_ptr<platform::InstanceLock> existingInstance(const std::string& cfgDir,
                                                         std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (auto lock = platform::acquireInstance(cfgDir)) return lock;
        if (std::chrono::steady_clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(kInstanceRetry);
    }
}

void App::holdInstance(std::unique_ptr<platform::InstanceLock> lock) {
    std::lock_guard lk(mu_);
    instance_ = std::move(lock);
}

void App::armIdleQuit() {
    idleChecks_.after(kIdleQuitDelay, [this] {
        if (!pages_.deserted() || servers_.rigClients() != 0 || servers_.vcatClient()) return;
        log_.logf("fenêtre fermée — arrêt de 710 Tavrin2");
        slog("fenêtre fermée (plus aucun client) — arrêt propre");
        quitApp();
    });
}

void App::quitApp() {
    std::call_once(quitOnce_, [this] { quit_.fire(); });
}

void App::shutdown() {
    // First what calls into the parts below: a new version swapped in halfway through this, a
    // page's message starting a connect after the link has stopped.
    UpdateWatcher* updater = nullptr;
    {
        std::lock_guard lk(mu_);
        updater = updater_.get();  // never replaced once set
    }
    if (updater) updater->stop();
    stopServer();
    servers_.endRigs();
    servers_.stopVcat();
    idleChecks_.cancelAll();  // clients leaving just above armed them
    link_.stopLinks();   // a connect still waiting must not reopen the port after this disconnect
    link_.disconnect();  // the engine's close() sends "TX0;" first when transmitting
    scope_.stopScope();
    scope_.endScope();
    settings_.saveConfig();
}

void App::startUpdateWatcher() {
    const std::string exe = platform::exePath();
    if (exe.empty()) return;
    UpdateHooks hooks;
    hooks.log = [this](const std::string& line) { log_.logLine(line); };
    hooks.notice = [this](const std::string& line) { log_.logLine(line); };
    hooks.beforeStart = [this] {
        // The new copy knows nothing of a transmission keyed here: end it, and keep what the
        // operator changed.
        servers_.stopRig();
        servers_.stopFlrig();
        servers_.stopVcat();
        link_.stopLinks();
        link_.disconnect();
        settings_.saveConfig();
        std::unique_ptr<platform::InstanceLock> lock;
        {
            std::lock_guard lk(mu_);
            lock = std::move(instance_);
        }
        if (lock) lock->release();
    };
    hooks.exit = [] {
        std::fflush(nullptr);
        std::_Exit(0);
    };
    auto w = std::make_unique<UpdateWatcher>(updateFiles(exe, kExeHasExtension), std::move(hooks));
    UpdateWatcher* started = w.get();
    {
        std::lock_guard lk(mu_);
        if (updater_) return;  // already watching; `w` never ran
        updater_ = std::move(w);
    }
    started->start();
}

}  // namespace tav

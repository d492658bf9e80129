#include "app/program.h"

#include <chrono>
#include <memory>
#include <thread>

#include "app/app.h"
#include "app/lifetime.h"
#include "app/log.h"
#include "platform/browser.h"
#include "platform/instance.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/timers.h"
#include "util/strf.h"

namespace tav {
namespace {

int serve(const RunOptions& opt) {
    slog("=== démarrage 710 Tavrin2 %s ===", kVersion);
    platform::useFineTimers();  // CAT write spacing and the scope tick depend on it
    platform::raiseDescriptorLimit();

    // The lock lives in the configuration folder, so it is found before the App exists.
    const std::string dir = opt.cfgDir.empty() ? platform::configDir() : opt.cfgDir;
    platform::makeDirs(dir);
    auto instance = existingInstance(dir);
    if (!instance) {
        slog("Une autre instance est déjà en cours — fermez-la d'abord (cette copie se retire).");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return 0;
    }
    slog("instance unique OK");

    // The running program never frees its App: threads may still reach it at exit. Tests run
    // the sequence in-process and get it freed.
    auto owned = std::make_unique<App>(dir);
    App& app = *owned;
    app.holdInstance(std::move(instance));
    if (opt.handleSignals) {
        (void)owned.release();  // kept for the life of the process, as said above
        platform::onTerminationRequest([&app] { app.quitApp(); });
    }
    const Config cfg = app.settings().config();
    slog("config lue : %s (port=%s baud=%d)", app.settings().configPath().c_str(), cfg.port.c_str(),
         cfg.baud);

    app.scope().createScope();

    std::string err;
    if (!app.listen(err)) {
        slog("ERREUR port local : %s", err.c_str());
        fatal(strf("port local impossible : %s", err.c_str()));
    }
    const std::string address = app.address();
    slog("serveur web : %s", address.c_str());

    app.startUpdateWatcher();
    app.log().logf("710 Tavrin2 %s démarré (%s)", kVersion, address.c_str());

    if (cfg.rigctlOn.value_or(true)) app.servers().startRig();
    if (cfg.flrigOn) app.servers().startFlrig();
    if (cfg.vcatOn) app.servers().startVcat();
    if (cfg.autoConnect && !cfg.port.empty()) {
        RadioLink& link = app.link();
        link.postLink([&link, cfg] { link.connect(cfg.port, cfg.baud); });  // not waited for
    }

    slog("ouverture de la fenêtre (Edge/Chrome)…");
    platform::WindowResult window;
    if (opt.openBrowser)
        window = platform::openWindow(address,
                                      [](const std::string& line) { slog("%s", line.c_str()); });
    else
        window.way = platform::WindowWay::Disabled;
    // Said as it happened: with nothing opened, the user needs the address.
    switch (window.way) {
        case platform::WindowWay::Disabled:
            slog(
                "aucune fenêtre ouverte (BROWSER=none) : ouvrez %s — en service. (gardez cette "
                "console ouverte)",
                address.c_str());
            break;
        case platform::WindowWay::Failed:
            slog(
                "aucune fenêtre n'a pu s'ouvrir : ouvrez %s — en service. (gardez cette console "
                "ouverte)",
                address.c_str());
            break;
        default:
            slog("fenêtre lancée — en service. (gardez cette console ouverte)");
            break;
    }

    if (opt.onServing) opt.onServing(app);
    app.waitQuit();
    app.shutdown();
    return 0;
}

void crashReport(const std::string& what, const std::string& trace) {
    slog("PANIC: %s\n%s", what.empty() ? "exception inconnue" : what.c_str(), trace.c_str());
    slog("(une erreur a arrêté le programme — envoyez ce fichier)");
    flushConsole();
}

}  // namespace

int runProgram(const RunOptions& opt) {
    // Not caught here: by then the stack that raised it would be gone from the trace.
    platform::onFatalError(crashReport);
    const int status = serve(opt);
    flushConsole();
    return status;
}

}  // namespace tav

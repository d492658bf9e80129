// The link to a radio: connect, demonstration, disconnect, the engine's callbacks, a lost link.
#include <memory>
#include <system_error>

#include "app/app.h"
#include "app/link_worker.h"
#include "cat/engine.h"
#include "sim/sim_radio.h"
#include "util/strf.h"

namespace tav {

namespace {

constexpr const char* kRadioName = "FT-710";
constexpr const char* kDemoName = "FT-710 virtuel";
constexpr int kDemoBaud = 38400;  // pacing only
constexpr int kUnsetBaud = 9600;  // what a port opened at speed 0 runs at

}  // namespace

void App::setSerialAccess(SerialAccess s) {
    std::lock_guard lk(mu_);
    serial_ = std::move(s);
}

bool App::postLink(std::function<void()> op) {
    std::shared_ptr<LinkWorker> w;
    std::string error;
    {
        std::lock_guard lk(linkWorkerMu_);
        if (linksStopped_) return false;
        if (!linkWorker_) {
            try {
                linkWorker_ = std::make_shared<LinkWorker>();
            } catch (const std::system_error& e) {
                error = e.what();
            }
        }
        w = linkWorker_;
    }
    if (!w) {
        // No thread to be had (a process limit): the operation is dropped, not the program.
        log_.logf("opération de liaison impossible (%s)", error.c_str());
        return false;
    }
    return w->post(std::move(op));
}

void App::stopLinks() {
    std::shared_ptr<LinkWorker> w;
    {
        std::lock_guard lk(linkWorkerMu_);
        linksStopped_ = true;
        w = linkWorker_;
    }
    if (w) w->stop();
}

bool App::linksEnding() {
    if (quitFired()) return true;
    std::lock_guard lk(linkWorkerMu_);
    return linksStopped_;
}

void App::connect(const std::string& port, int baud) {
    std::lock_guard link(linkMu_);
    disconnectLocked();
    // The port runs at 9600 when asked for no speed; the engine's pacing must know it.
    if (baud <= 0) baud = kUnsetBaud;
    SerialAccess s;
    {
        std::lock_guard lk(mu_);
        s = serial_;
    }
    const auto [rts, dtr] = settings_.get(&Config::rts, &Config::dtr);
    std::string error;
    std::unique_ptr<ByteStream> stream = s.open(port, baud, rts, dtr, error);
    if (!stream) {
        pages_.broadcast(Json{{"t", "conn"},
                              {"d",
                               {{"port", port},
                                {"baud", baud},
                                {"connected", false},
                                {"alive", false},
                                {"error", "ouverture impossible : " + error}}}});
        // The fix lies outside the program: said in the log too, where a console user looks.
        if (error == platform::kSerialAccessDenied)
            log_.logAndConsole(
                strf("Connexion CAT impossible sur %s : %s", port.c_str(), error.c_str()));
        return;
    }
    auto e = std::make_shared<Engine>(std::move(stream), kRadioName, baud, false);
    settings_.setLink(port, baud);
    attachEngine(e);
    settings_.saveConfig();
    e->start();
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
    log_.logf("Connexion CAT : %s, %d bauds", port.c_str(), baud);
    stopScope();
    startScope();
}

void App::startDemo() {
    std::lock_guard link(linkMu_);
    disconnectLocked();
    auto e = std::make_shared<Engine>(std::make_unique<SimRadio>(), kDemoName, kDemoBaud, true);
    attachEngine(e);
    e->start();
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
    log_.logf("Mode démo : poste virtuel FT-710");
    stopScope();
    startScope();
}

void App::disconnect() {
    std::lock_guard link(linkMu_);
    disconnectLocked();
}

void App::disconnectLocked() {
    std::shared_ptr<Engine> old;
    {
        std::lock_guard lk(mu_);
        old = std::move(eng_);
        eng_ = nullptr;
    }
    if (old) old->close();  // outside mu_: it may write "TX0;" and waits for the threads
    pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}});
}

void App::attachEngine(const std::shared_ptr<Engine>& e) {
    std::weak_ptr<Engine> which = e;
    EngineCallbacks cb;
    cb.update = [this](StateMap changed) {
        pages_.broadcast(Json{{"t", "upd"}, {"d", Json(std::move(changed))}});
    };
    cb.traffic = [this](const std::string& dir, const std::string& line) {
        pages_.broadcast(Json{{"t", "traffic"}, {"dir", dir}, {"m", line}});
    };
    cb.logf = [this](const std::string& line) { log_.logLine(line); };
    cb.alive = [this](bool) { pages_.broadcast(Json{{"t", "conn"}, {"d", connStatus()}}); };
    cb.lost = [this, which](const std::string& error) { onLost(which, error); };
    e->setCallbacks(std::move(cb));
    // Made current only now: a page's setting may reach it at once, and calls its callbacks.
    {
        std::lock_guard lk(mu_);
        eng_ = e;
    }
    // Read after: a change of the limit meanwhile already finds this engine current.
    e->setTxLimit(std::chrono::seconds(settings_.get(&Config::txTimeout)));
}

void App::onLost(const std::weak_ptr<Engine>& which, const std::string& error) {
    log_.logf("CAT : liaison perdue (%s)", error.c_str());
    // On the engine's reader thread: the close happens on the link thread, so that the reader
    // never waits behind a link operation that is itself closing this engine.
    postLink([this, which] {
        std::lock_guard link(linkMu_);
        std::shared_ptr<Engine> current;
        {
            std::lock_guard lk(mu_);
            current = eng_;
        }
        // A link replaced meanwhile was closed by whoever replaced it.
        if (current && current == which.lock()) disconnectLocked();
    });
}

}  // namespace tav

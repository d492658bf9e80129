/*
 * Opens, closes and reports the virtual CAT port. Starting and stopping hold vcatMu_ from end to
 * end, so they cannot overlap, while mu_ is held only for the moments vcat_ and vcatErr_ are read
 * or written. A start leaves its outcome in those two, and the status record sent to the pages is
 * built from them.
 */
#include "app/app.h"
#include "app/log.h"
#include "platform/pty.h"
#include "util/strf.h"
#include "vcat/port.h"

namespace tav {

namespace {
std::string vcatPath(const ConfigStore& settings) {
    std::string chosen = settings.get(&Config::vcatPort);
    return chosen.empty() ? platform::defaultVirtualPortPath(settings.configDir()) : chosen;
}
}  // namespace

void App::startVcat() {
    std::lock_guard op(vcatMu_);
    const std::string path = vcatPath(settings_);
    {
        std::lock_guard lk(mu_);
        if (vcat_) return;
    }
    // Stands when the path is empty; otherwise openVirtualPort is given the string for its own
    // reason.
    std::string error = "aucun port choisi";
    std::unique_ptr<ByteStream> stream;
    if (!path.empty()) stream = platform::openVirtualPort(path, error);
    std::shared_ptr<vcat::Port> port;
    if (stream) {
        vcat::PortHooks hooks;
        hooks.logf = [this](const std::string& line) { log_.logLine(line); };
        hooks.clientLeft = [this] { armIdleQuit(); };
        port = std::make_shared<vcat::Port>(std::move(stream), engineProvider(), std::move(hooks));
        if (!port->start()) {
            port.reset();
            error = "pas de fil d'exécution";
        }
    }
    {
        std::lock_guard lk(mu_);
        vcat_ = port;
        vcatErr_ = port ? std::string() : error;
    }
    if (port)
        log_.logf("port CAT virtuel : %s", path.c_str());
    else
        log_.logAndConsole(strf("port CAT virtuel impossible : %s", error.c_str()));
    pages_.broadcast({{"t", "vcat"}, {"d", vcatStatus()}});
}

void App::stopVcat() {
    std::lock_guard op(vcatMu_);
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        // Taken out under mu_ but stopped after its release, so vcatStatus and vcatClient need not
        // wait for stop().
        port.swap(vcat_);
        vcatErr_.clear();
    }
    // Unkeys what its client keyed and removes the link.
    if (port) port->stop();
}

void App::restartVcat() {
    stopVcat();
    const bool on = settings_.get(&Config::vcatOn);
    // startVcat tells the pages its outcome itself and stopVcat tells them nothing, so the off
    // case broadcasts here.
    if (on)
        startVcat();
    else
        pages_.broadcast({{"t", "vcat"}, {"d", vcatStatus()}});
}

Json App::vcatStatus() {
    Json st{{"on", settings_.get(&Config::vcatOn)}, {"path", vcatPath(settings_)}};
    std::lock_guard lk(mu_);
    if (vcat_)
        st["open"] = true;
    else if (!vcatErr_.empty())
        st["error"] = vcatErr_;
    return st;
}

// The copied pointer keeps the port alive through the query even if stopVcat empties vcat_
// meanwhile.
bool App::vcatClient() {
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port = vcat_;
    }
    return port && port->clientPresent();
}

}  // namespace tav

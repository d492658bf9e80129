#include "app/app.h"
#include "app/log.h"
#include "platform/pty.h"
#include "util/strf.h"
#include "vcat/port.h"

namespace tav {

namespace {
std::string vcatPath(const Config& cfg, const std::string& cfgDir) {
    return cfg.vcatPort.empty() ? platform::defaultVirtualPortPath(cfgDir) : cfg.vcatPort;
}
}  // namespace

void App::startVcat() {
    std::lock_guard op(vcatMu_);
    std::string path;
    {
        std::lock_guard lk(mu_);
        if (vcat_) return;
        path = vcatPath(cfg_, cfgDir_);
    }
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
    broadcast({{"t", "vcat"}, {"d", vcatStatus()}});
}

void App::stopVcat() {
    std::lock_guard op(vcatMu_);
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port.swap(vcat_);
        vcatErr_.clear();
    }
    // Unkeys what its client keyed and removes the link.
    if (port) port->stop();
}

void App::restartVcat() {
    stopVcat();
    bool on;
    {
        std::lock_guard lk(mu_);
        on = cfg_.vcatOn;
    }
    if (on)
        startVcat();
    else
        broadcast({{"t", "vcat"}, {"d", vcatStatus()}});
}

Json App::vcatStatus() {
    std::lock_guard lk(mu_);
    Json st{{"on", cfg_.vcatOn}, {"path", vcatPath(cfg_, cfgDir_)}};
    if (vcat_)
        st["open"] = true;
    else if (!vcatErr_.empty())
        st["error"] = vcatErr_;
    return st;
}

bool App::vcatClient() {
    std::shared_ptr<vcat::Port> port;
    {
        std::lock_guard lk(mu_);
        port = vcat_;
    }
    return port && port->clientPresent();
}

}  // namespace tav

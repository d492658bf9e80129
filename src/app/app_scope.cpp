// The App's side of the spectrum scope: what the scope may reach, and the calls into it.
#include "app/app.h"
#include "scope/scope.h"

namespace tav {

void App::createScope() {
    ScopeHost h;
    bindEngine(h, engineProvider());
    h.pushFrame = [this](std::string frame) { pages_.broadcastBin(std::move(frame)); };
    h.broadcastStatus = [this](const Json& d) { pages_.broadcast({{"t", "scopestat"}, {"d", d}}); };
    h.logf = [this](const std::string& line) { log_.logLine(line); };
    h.libPath = [this] { return settings_.get(&Config::ft4222Lib); };
    auto s = newScope(std::move(h));
    std::lock_guard lk(mu_);
    scope_ = std::move(s);
}

// The scope is called with the App's lock released: it calls back into the App.
void App::startScope() {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    if (s) s->start();
}

void App::stopScope() {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    if (s) s->stopScope();
}

void App::endScope() {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    if (s) s->end();
}

void App::scopeCmd(const std::string& a) {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    if (s) s->cmd(a);
}

void App::setScopeSpan(int idx) {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    if (s) s->setSpan(idx);
}

Json App::scopeStatus() {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = scope_;
    }
    return s ? s->status() : Json{{"state", "idle"}};
}

}  // namespace tav

#include "app/scope_service.h"

#include "app/app_log.h"
#include "app/config_store.h"
#include "app/page_hub.h"
#include "scope/scope.h"

namespace tav {

ScopeService::ScopeService(boost::asio::io_context& io, ConfigStore& settings, PageHub& pages,
                           AppLog& log, EngineProvider engine)
    : io_(io), settings_(settings), pages_(pages), log_(log), engine_(std::move(engine)) {}

void ScopeService::createScope() {
    ScopeHost h;
    bindEngine(h, engine_);
    h.pushFrame = [this](std::string frame) { pages_.broadcastBin(std::move(frame)); };
    h.broadcastStatus = [this](const Json& d) { pages_.broadcast({{"t", "scopestat"}, {"d", d}}); };
    h.logf = [this](const std::string& line) { log_.logLine(line); };
    h.libPath = [this] { return settings_.get(&Config::ft4222Lib); };
    auto s = newScope(std::move(h), io_);
    std::lock_guard lk(mu_);
    scope_ = std::move(s);
}

std::shared_ptr<Scope> ScopeService::current() {
    std::lock_guard lk(mu_);
    return scope_;
}

void ScopeService::startScope() {
    if (auto s = current()) s->start();
}

void ScopeService::stopScope() {
    if (auto s = current()) s->stopScope();
}

void ScopeService::endScope() {
    if (auto s = current()) s->end();
}

void ScopeService::dropScope() {
    std::shared_ptr<Scope> s;
    {
        std::lock_guard lk(mu_);
        s = std::move(scope_);
    }
    if (!s) return;
    // Outside mu_: end() waits for a tick under way and for the reader. Ended here, so that
    // nothing of it calls the App even if a caller still holds it and frees it last.
    s->end();
    s.reset();
}

void ScopeService::scopeCmd(const std::string& a) {
    if (auto s = current()) s->cmd(a);
}

void ScopeService::setScopeSpan(int idx) {
    if (auto s = current()) s->setSpan(idx);
}

Json ScopeService::scopeStatus() {
    auto s = current();
    return s ? s->status() : Json{{"state", "idle"}};
}

}  // namespace tav

#pragma once
// The program's one spectrum scope: what it may reach of the rest of the program, and the calls
// into it, made with this part's lock released because the scope calls back.
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/io_context.hpp>

#include "app/radio_link.h"
#include "cat/state.h"

namespace tav {

class AppLog;
class ConfigStore;
class PageHub;
class Scope;

class ScopeService {
public:
    // The scope ticks on `io` (the network loop), reads the radio through `engine`, sends to
    // `pages`, logs to `log` and takes its library path from `settings`.
    ScopeService(boost::asio::io_context& io, ConfigStore& settings, PageHub& pages, AppLog& log,
                 EngineProvider engine);
    ScopeService(const ScopeService&) = delete;
    ScopeService& operator=(const ScopeService&) = delete;

    void createScope();  // none until then: the calls below do nothing
    void startScope();
    void stopScope();
    void endScope();  // the program ends: the scope's tick and reader are waited for
    // The App ends: the scope ends and goes before the parts its ticks and reader call.
    void dropScope();
    void scopeCmd(const std::string& a);
    void setScopeSpan(int idx);
    Json scopeStatus();

private:
    std::shared_ptr<Scope> current();

    boost::asio::io_context& io_;
    ConfigStore& settings_;
    PageHub& pages_;
    AppLog& log_;
    const EngineProvider engine_;
    std::mutex mu_;  // a leaf: scope_
    std::shared_ptr<Scope> scope_;
};

}  // namespace tav

#pragma once
// The page's messages: each type's handler, the settings and actions a page sends, and the
// "hello" record a page gets on connecting. Holds no state of its own: it calls the parts.
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/config.h"
#include "cat/state.h"
#include "cat/transmitter.h"

namespace tav {

class AppLog;
class Client;
class ConfigStore;
class RadioLink;
class ScopeService;
class StationServers;

class PageProtocol {
public:
    // `quit` ends the program (a page's "quit").
    PageProtocol(ConfigStore& settings, AppLog& log, RadioLink& link, ScopeService& scope,
                 StationServers& servers, std::function<void()> quit);
    PageProtocol(const PageProtocol&) = delete;
    PageProtocol& operator=(const PageProtocol&) = delete;

    void sendHello(const std::shared_ptr<Client>& c);
    // One text message of a page, on a dispatch thread; `from` is the page as a keyer of the
    // transmitter.
    void onMessage(const std::string& bytes, const Keyer& from = {});
    void handleSet(const std::string& key, const Json& value, const Keyer& from = {});
    void handleAct(const std::string& name, const Json& msg, const Keyer& from = {});

private:
    using Handler = void (PageProtocol::*)(const Json& msg, const Keyer& from);
    struct Message {
        const char* t;
        Handler handle;
        bool own;  // runs on the link thread, not the page's reader
    };
    static const Message kMessages[];
    void onSet(const Json& msg, const Keyer& from);
    void onAct(const Json& msg, const Keyer& from);
    void onRaw(const Json& msg, const Keyer& from);
    void onMonitor(const Json& msg, const Keyer& from);
    // "ui" and "memories": the page's value stored as it wrote it, its key order kept.
    void storePageValue(std::string Config::*field, const std::string& bytes);
    void onConfig(const Json& msg, const Keyer& from);
    void onScope(const Json& msg, const Keyer& from);
    void onPorts(const Json& msg, const Keyer& from);
    void onDetect(const Json& msg, const Keyer& from);
    void onDetectCancel(const Json& msg, const Keyer& from);
    void onConnect(const Json& msg, const Keyer& from);
    void onDisconnect(const Json& msg, const Keyer& from);
    void onDemo(const Json& msg, const Keyer& from);
    void onQuit(const Json& msg, const Keyer& from);

    ConfigStore& settings_;
    AppLog& log_;
    RadioLink& link_;
    ScopeService& scope_;
    StationServers& servers_;
    const std::function<void()> quit_;
};

// The page's numbers as the engine takes them: every number becomes a real, at any depth.
Json numbersAsReals(Json v);

// The two commands that set the radio's date and time: "DT0yyyymmdd;DT1hhmmss;".
std::string clockCommand(const std::tm& t);

}  // namespace tav

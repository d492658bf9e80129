#pragma once
// The open pages: each one registered once its handshake succeeds and dropped when its
// connection ends; a message for all of them is encoded once and queued on each.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "app/ws_message.h"
#include "cat/state.h"

namespace tav {

class Client;

// What the page server asks of the rest of the program, beside the hub.
struct PageHooks {
    std::function<bool(std::string_view target)> keyAccepted;     // a "/ws" target's page key
    std::function<void(const std::shared_ptr<Client>& c)> hello;  // a page just registered
    // A page's text, on a dispatch thread.
    std::function<void(const std::shared_ptr<Client>& c, const std::string& text)> message;
    std::function<void(const std::shared_ptr<Client>& c)> left;  // a page's connection ended
};

class PageHub {
public:
    // Registers a page whose handshake succeeded.
    void join(const std::shared_ptr<Client>& c);
    // A page's read loop ended: unregisters it, then closes its queue and its connection.
    void leave(const std::shared_ptr<Client>& c);

    void broadcast(const Json& msg);
    void push(WsMsg::Type typ, std::shared_ptr<const std::string> data);
    void broadcastBin(std::string bytes);  // one scope frame to every page
    void sendTo(const std::shared_ptr<Client>& c, const Json& msg);
    size_t clientCount();
    // A page was open once and none is now: the window was closed.
    bool deserted();

private:
    std::mutex mu_;  // clients_, hadClient_; taken before a page's queue lock
    std::set<std::shared_ptr<Client>> clients_;
    bool hadClient_ = false;
};

}  // namespace tav

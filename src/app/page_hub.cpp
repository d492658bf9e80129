/*
 * Keeps the set of registered pages under one lock and queues messages on them. broadcast() and
 * broadcastBin() each build one buffer that push() shares among the pages, while sendTo() queues
 * on a single page without touching the set.
 */
#include "app/page_hub.h"

#include "app/ws_client.h"

namespace tav {

void PageHub::join(const std::shared_ptr<Client>& c) {
    std::lock_guard lk(mu_);
    clients_.insert(c);
    hadClient_ = true;
}

void PageHub::leave(const std::shared_ptr<Client>& c) {
    {
        std::lock_guard lk(mu_);
        clients_.erase(c);
    }
    // Out of the set first, so no broadcast lands in a closed queue.
    c->closeQueue();
    c->close();
}

size_t PageHub::clientCount() {
    std::lock_guard lk(mu_);
    return clients_.size();
}

bool PageHub::deserted() {
    std::lock_guard lk(mu_);
    // hadClient_ keeps this false at startup, before the first page has joined.
    return hadClient_ && clients_.empty();
}

namespace {
// Invalid UTF-8 is replaced instead of throwing. A message that still cannot be encoded gives
// null, which push() and sendTo() drop.
std::shared_ptr<const std::string> encode(const Json& msg) {
    try {
        return std::make_shared<const std::string>(
            msg.dump(-1, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception&) {
        return nullptr;
    }
}
}  // namespace

void PageHub::push(WsMsg::Type typ, std::shared_ptr<const std::string> data) {
    if (!data) return;
    std::lock_guard lk(mu_);
    for (const auto& c : clients_) c->deliver(WsMsg{typ, data});
}

void PageHub::broadcast(const Json& msg) {
    push(WsMsg::Type::Text, encode(msg));
}

void PageHub::broadcastBin(std::string bytes) {
    push(WsMsg::Type::Binary, std::make_shared<const std::string>(std::move(bytes)));
}

void PageHub::sendTo(const std::shared_ptr<Client>& c, const Json& msg) {
    if (auto data = encode(msg)) c->deliver(WsMsg{WsMsg::Type::Text, std::move(data)});
}

}  // namespace tav

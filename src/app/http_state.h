#pragma once
// What the page server's connections share with it. Each connection holds it by shared_ptr, so
// a handler still waiting on the network loop after the server has stopped, or is gone, finds it
// alive. Once `stopped` is set no handler calls into the hub or the hooks.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include <boost/asio/thread_pool.hpp>

#include "app/page_hub.h"

namespace tav {

class HttpSession;
class Client;

struct HttpState {
    HttpState(PageHub& pageHub, PageHooks pageHooks, int dispatchThreads)
        : hub(pageHub), hooks(std::move(pageHooks)), dispatch(dispatchThreads) {}

    PageHub& hub;  // outlives the server's stop(), after which nothing here calls it
    const PageHooks hooks;
    // Page messages run here, not on the loop: a slow one must not hold up rigctl or flrig.
    boost::asio::thread_pool dispatch;
    std::atomic<uint16_t> port{0};

    // The loop's thread only.
    bool stopped = false;
    std::list<std::weak_ptr<HttpSession>> sessions;  // at the HTTP stage, oldest first
    std::list<std::weak_ptr<Client>> pages;          // past the upgrade, for stop() to close
};

}  // namespace tav

#pragma once
// One open page: its WebSocket and its bounded send queue. Lives as long as an operation of
// its own is pending; every handler runs on the connection's strand.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "app/ws_message.h"

namespace tav {

class PageHub;
struct PageHooks;

class Client : public std::enable_shared_from_this<Client> {
public:
    static constexpr size_t kQueueCap = 64;
    static constexpr size_t kReadLimit = 1 << 20;  // a longer page message ends the connection

    // `dispatch` runs the page's messages off the I/O thread, one at a time per page. `hub` and
    // `hooks` belong to the server, which outlives every handler of the page.
    Client(boost::asio::ip::tcp::socket&& socket, PageHub& hub, const PageHooks& hooks,
           boost::asio::thread_pool& dispatch);

    // Completes the handshake of an upgrade request already read and checked.
    void run(boost::beast::http::request<boost::beast::http::string_body> req);

    // Queues without waiting; false when the queue is full or closed (the message is dropped
    // for this page only). Any thread.
    bool deliver(WsMsg m);
    // No message is queued afterwards; the writer ends with what it holds. Any thread.
    void closeQueue();
    // Closes the connection at once, without a closing handshake. Any thread.
    void close();

private:
    void onAccept(boost::beast::error_code ec);
    void doRead();
    void onRead(boost::beast::error_code ec, std::size_t n);
    void doWrite();
    void onWrite(boost::beast::error_code ec, std::size_t n);
    void fail();

    boost::beast::websocket::stream<boost::beast::tcp_stream> c_;
    PageHub& hub_;
    const PageHooks& hooks_;
    boost::asio::thread_pool& dispatch_;
    boost::beast::flat_buffer in_;

    std::mutex qmu_;          // send_, writing_, closed_
    std::deque<WsMsg> send_;  // front is being written while writing_
    bool writing_ = false;
    bool closed_ = false;
    bool failed_ = false;  // strand only
};

}  // namespace tav

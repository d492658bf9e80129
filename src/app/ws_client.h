#pragma once
// One open page: its WebSocket and its bounded send queue. Lives as long as an operation of
// its own is pending; every handler runs on the connection's strand, on the network loop.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "app/ws_message.h"
#include "cat/transmitter.h"

namespace tav {

struct HttpState;

class Client : public std::enable_shared_from_this<Client> {
public:
    static constexpr size_t kQueueCap = 64;
    static constexpr size_t kReadLimit = 1 << 20;  // a longer page message ends the connection

    // The server's `state` goes with the page: its dispatch pool runs the page's messages off
    // the loop, one at a time per page; once the server has stopped, the page calls neither the
    // hub nor the hooks.
    Client(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<HttpState> state);

    // Completes the handshake of an upgrade request already read and checked.
    void run(boost::beast::http::request<boost::beast::http::string_body> req);

    // Queues without waiting; false when the queue is full or closed (the message is dropped
    // for this page only). Any thread.
    bool deliver(WsMsg m);
    // No message is queued afterwards; the writer ends with what it holds. Any thread.
    void closeQueue();
    // Closes the connection at once, without a closing handshake. Any thread.
    void close();
    // The page as a keyer of the transmitter: what it keys ends when it leaves.
    const Keyer& keyer() const { return keyer_; }

private:
    void onAccept(boost::beast::error_code ec);
    void doRead();
    void onRead(boost::beast::error_code ec, std::size_t n);
    void doWrite();
    void onWrite(boost::beast::error_code ec, std::size_t n);
    void fail();

    const Keyer keyer_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> c_;
    const std::shared_ptr<HttpState> state_;
    boost::beast::flat_buffer in_;

    std::mutex qmu_;          // send_, writing_, closed_
    std::deque<WsMsg> send_;  // front is being written while writing_
    bool writing_ = false;
    bool closed_ = false;
    bool failed_ = false;  // strand only
};

}  // namespace tav

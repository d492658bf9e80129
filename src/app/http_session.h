#pragma once
// One HTTP connection: answers file requests (keep-alive) until it is upgraded to "/ws". Runs
// on the network loop, on a strand of its own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace tav {

struct HttpState;

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The answer to a plain request (not an upgrade): Host and Origin rules, GET or HEAD only, then
// the embedded files (with their ETag and Cache-Control: no-cache; 304 without a body when
// If-None-Match names the ETag), else 404. A HEAD answer, whatever its status, has no body.
boost::beast::http::message_generator answerRequest(const HttpRequest& req, uint16_t port);

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<HttpState> state);
    void run();
    // Waiting for (or reading) a request, not answering one: the server may drop it for room.
    bool idle() const { return reading_.load(); }
    // Closes the connection from any thread.
    void drop();

private:
    void doRead();
    void onRead(boost::beast::error_code ec, std::size_t n);
    void onWrite(bool keepAlive, boost::beast::error_code ec, std::size_t n);
    void upgrade(HttpRequest req);

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    const std::shared_ptr<HttpState> state_;
    const uint16_t port_;
    std::atomic<bool> reading_{false};
};

}  // namespace tav

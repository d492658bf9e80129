/*
 * Serves one HTTP connection: each request is answered from the embedded page files, or the socket
 * passes to a Client when the target is "/ws". run() leads to doRead(), then onRead() upgrades or
 * writes what answerRequest() built, and onWrite() goes back to doRead() while the connection is
 * kept. Each pending handler holds a shared_ptr to the session, which therefore lives until a step
 * starts no further operation; it must be owned by a shared_ptr before run().
 */
#include "app/http_session.h"

#include <chrono>
#include <string>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "app/http_state.h"
#include "app/request_rules.h"
#include "app/web_files.h"
#include "app/ws_client.h"

namespace tav {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr auto kIdle = std::chrono::seconds(60);

http::message_generator plain(const HttpRequest& req, http::status st, std::string text) {
    if (req.method() == http::verb::head) {
        // The headers alone: a body here would be read as the next answer on a kept connection.
        http::response<http::empty_body> head{st, req.version()};
        head.set(http::field::content_type, "text/plain; charset=utf-8");
        head.keep_alive(req.keep_alive());
        // The length the body would have had: 14 for "403 Forbidden\n", though no byte of it
        // follows.
        head.content_length(text.size());
        return head;
    }
    http::response<http::string_body> res{st, req.version()};
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    res.keep_alive(req.keep_alive());
    res.body() = std::move(text);
    // Sets Content-Length from the body, so it comes after the body is filled.
    res.prepare_payload();
    return res;
}

// Exactly one Host, and an allowed one. A missing Host fails here too, and answerRequest() turns
// that into a 403.
bool hostOk(const HttpRequest& req, uint16_t port) {
    auto it = req.find(http::field::host);
    return it != req.end() && req.count(http::field::host) == 1 && hostAllowed(it->value(), port);
}

}  // namespace

// The checks on Host and Origin come before the method and the path, so a refused request learns
// nothing about which files exist.
http::message_generator answerRequest(const HttpRequest& req, uint16_t port) {
    // Two Hosts: which one a proxy or a check would read is anybody's guess.
    if (req.count(http::field::host) > 1)
        return plain(req, http::status::bad_request, "400 Bad Request\n");
    if (!hostOk(req, port)) return plain(req, http::status::forbidden, "403 Forbidden\n");
    // A request that another site's page makes in the operator's browser.
    if (const auto origin = req.find(http::field::origin);
        origin != req.end() && !originAllowed(origin->value(), true, req[http::field::host]))
        return plain(req, http::status::forbidden, "403 Forbidden\n");
    if (req.method() != http::verb::get && req.method() != http::verb::head)
        return plain(req, http::status::method_not_allowed, "405 method not allowed\n");

    // Only names of the embedded table are looked up; a request never becomes a file path.
    const std::string_view path = targetPath(req.target());
    // "/app.js" looks up "app.js"; an empty path, or one without the leading slash, leaves this
    // null and ends as a 404.
    const WebFile* f = nullptr;
    if (path == "/")
        f = findWebFile("index.html");
    else if (path.size() > 1 && path[0] == '/')
        f = findWebFile(path.substr(1));
    if (!f) return plain(req, http::status::not_found, "404 page not found\n");

    // The browser keeps a copy but asks each time (no-cache); the tag says whether it still holds.
    auto validators = [f](auto& res) {
        res.set(http::field::etag, f->etag);
        res.set(http::field::cache_control, "no-cache");
    };
    // Tested before the method, so a HEAD with a matching tag gets the 304 as well.
    if (const auto inm = req.find(http::field::if_none_match);
        inm != req.end() && etagMatches(inm->value(), f->etag)) {
        http::response<http::empty_body> same{http::status::not_modified, req.version()};
        validators(same);
        same.keep_alive(req.keep_alive());
        return same;
    }
    if (req.method() == http::verb::head) {
        http::response<http::empty_body> head{http::status::ok, req.version()};
        head.set(http::field::content_type, f->contentType);
        validators(head);
        head.content_length(f->data.size());
        head.keep_alive(req.keep_alive());
        return head;
    }
    // The body is a view of the file's bytes, not a copy: they must stay in place until the write
    // ends.
    http::response<http::span_body<const char>> res{
        std::piecewise_construct, std::make_tuple(f->data.data(), f->data.size()),
        std::make_tuple(http::status::ok, req.version())};
    res.set(http::field::content_type, f->contentType);
    validators(res);
    res.keep_alive(req.keep_alive());
    res.prepare_payload();
    return res;
}

// The port is copied once, which works because the listener stores it before it accepts any
// connection.
HttpSession::HttpSession(net::ip::tcp::socket&& socket, std::shared_ptr<HttpState> state)
    : stream_(std::move(socket)), state_(std::move(state)), port_(state_->port) {}

void HttpSession::run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->doRead(); });
}

// Closing makes a pending read or write end with an error, and its handler then lets go of the
// session.
void HttpSession::drop() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->stream_.close(); });
}

void HttpSession::doRead() {
    reading_ = true;
    // A parser serves one message only, so each request gets a new one. buffer_ is kept: it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(64 * 1024);  // the page never sends a body
    // One deadline covers the wait, the request and its answer: nothing renews it before the next
    // doRead().
    stream_.expires_after(kIdle);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->onRead(ec, n); });
}

void HttpSession::onRead(beast::error_code ec, std::size_t) {
    reading_ = false;
    if (state_->stopped) return;  // the server's stop closed it
    if (ec == http::error::header_limit) {
        // Said rather than a silent close, then the connection ends.
        HttpRequest req;
        // No parsed request is available here; this blank one only gives plain() a method, a
        // version and the keep-alive choice.
        req.keep_alive(false);
        beast::async_write(stream_,
                           plain(req, http::status::request_header_fields_too_large,
                                 "431 Request Header Fields Too Large\n"),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               self->stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send,
                                                               ec);
                           });
        return;
    }
    // A peer that left, a time-out or a body over the limit all end here, without an answer.
    if (ec) {
        stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
        return;
    }
    HttpRequest req = parser_->release();
    // With a bad Host, "/ws" goes on to answerRequest(), which refuses it with a 400 or a 403.
    if (hostOk(req, port_) && targetPath(req.target()) == "/ws") {
        upgrade(std::move(req));
        return;
    }
    const bool keepAlive = req.keep_alive();
    beast::async_write(stream_, answerRequest(req, port_),
                       [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t n) {
                           self->onWrite(keepAlive, ec, n);
                       });
}

void HttpSession::onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
    if (ec) return;
    if (!keepAlive) {
        stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
        return;
    }
    doRead();
}

void HttpSession::upgrade(HttpRequest req) {
    // Captures by reference, so it may be called only before upgrade() returns; the write's
    // handler holds just the session.
    auto refuse = [&](http::status st, const char* text) {
        beast::async_write(stream_, plain(req, st, text),
                           [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               self->stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send,
                                                               ec);
                           });
    };
    if (!beast::websocket::is_upgrade(req)) {
        refuse(http::status::bad_request, "400 Bad Request\n");
        return;
    }
    const auto origin = req.find(http::field::origin);
    // Dereferenced below without a test: onRead() calls upgrade() only once hostOk() has found a
    // Host.
    const auto host = req.find(http::field::host);
    const bool hasOrigin = origin != req.end();
    if (!originAllowed(hasOrigin ? std::string_view(origin->value()) : std::string_view{},
                       hasOrigin, host->value())) {
        refuse(http::status::forbidden, "403 Forbidden\n");
        return;
    }
    if (!state_->hooks.keyAccepted(req.target())) {
        refuse(http::status::forbidden, "403 Forbidden\n");
        return;
    }
    // The HTTP deadline must not follow the page, whose connection may stay quiet for long. Once
    // the socket is released the session starts nothing more and ends, freeing its place among the
    // server's connections.
    stream_.expires_never();
    auto page = std::make_shared<Client>(stream_.release_socket(), state_);
    // Kept for the server's stop, which closes a page even before its handshake completes.
    std::erase_if(state_->pages, [](const std::weak_ptr<Client>& w) { return w.expired(); });
    state_->pages.push_back(page);
    page->run(std::move(req));
}

}  // namespace tav

/*
 * Answers XML-RPC calls that arrive as HTTP POSTs whose Host header names the local machine. Each
 * accepted socket gets a Session, which goes round read, readRequest, onRead and write until an
 * error, or an answer that does not keep the connection, ends it. respond() checks the headers,
 * parses the body and runs the call on the radio access that the sessions share. When calls_ holds
 * an executor, respond() runs there and its answer is posted back to the socket's executor;
 * otherwise it runs inside the read handler.
 */
#include "flrig/server.h"

#include <optional>

#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "flrig/methods.h"
#include "flrig/xmlrpc.h"
#include "util/text.h"

namespace tav {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using boost::system::error_code;

namespace {
constexpr auto kKeepAlive = std::chrono::seconds(60);
constexpr auto kRequestTime = std::chrono::seconds(10);
}  // namespace

namespace flrig {

// Splits at the bracket that closes an IPv6 literal, or else at the last colon. "[::1]:8080" gives
// "::1" and ":8080" and passes; a bare "::1" gives ":" and ":1" and is refused, so IPv6 needs its
// brackets.
bool loopbackHost(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    if (host.starts_with('[')) {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        name = host.substr(1, close - 1);
        port = host.substr(close + 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon);
    }
    if (!port.empty()) {
        // The colon is still part of port: 2 to 6 characters are the colon and one to five digits,
        // so "localhost:" is refused.
        if (port.size() < 2 || port.size() > 6 || port[0] != ':') return false;
        for (char c : port.substr(1))
            if (c < '0' || c > '9') return false;
    }
    return equalNoCase(name, "127.0.0.1") || equalNoCase(name, "localhost") || name == "::1";
}

}  // namespace flrig

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response answer(const Request& req, http::status st, std::string type, std::string body) {
    Response res{st, req.version()};
    res.set(http::field::server, "710 Tavrin2");
    res.set(http::field::content_type, std::move(type));
    res.keep_alive(req.keep_alive());
    res.body() = std::move(body);
    // Sets Content-Length from the body, so it must follow the line that fills it; a client on a
    // kept connection finds the end of the answer by it.
    res.prepare_payload();
    return res;
}

Response refusal(const Request& req, http::status st, std::string text) {
    return answer(req, st, "text/plain; charset=utf-8", std::move(text) + "\n");
}

// Tests Host, Origin, verb and XML in that order. Only a request that passes them all reaches
// rig.seen(), so a refused one does not prolong a transmission.
Response respond(rigctl::RigAccess& rig, const Request& req) {
    const auto host = req.find(http::field::host);
    // The count comes first because without a Host header `host` is the end iterator, which must
    // not be dereferenced.
    if (req.count(http::field::host) != 1 || !flrig::loopbackHost(host->value()))
        return refusal(req, http::status::forbidden, "403 Forbidden");
    // A request that a page of some site makes in the operator's browser.
    if (const auto origin = req.find(http::field::origin);
        origin != req.end() &&
        !equalNoCase(origin->value(), "http://" + std::string(host->value())))
        return refusal(req, http::status::forbidden, "403 Forbidden");
    if (req.method() != http::verb::post) {
        Response res = refusal(req, http::status::method_not_allowed, "405 Method Not Allowed");
        res.set(http::field::allow, "POST");
        return res;
    }
    std::string why;
    const auto call = flrig::parseCall(req.body(), &why);
    if (!call) return refusal(req, http::status::bad_request, "400 Bad Request: " + why);
    // Every client polls: a transmission keyed here ends when the calls stop.
    rig.seen();
    const flrig::Outcome out = flrig::call(rig, *call);
    // A fault is still a completed HTTP exchange: it goes out as 200 with the fault in the body.
    // The HTTP error codes are for requests that never became a call.
    return answer(req, http::status::ok, "text/xml",
                  out.fault ? flrig::formatFault(out.code, out.value.get<std::string>())
                            : flrig::formatResponse(out.value));
}

}  // namespace

// One client: reads a request, answers it, and reads the next only once the answer is written,
// so a client that does not read its answers stops being read.
class FlrigServer::Session final : public LocalServer::SocketConnection,
                                   public std::enable_shared_from_this<Session> {
public:
    Session(const std::shared_ptr<FlrigServer>& server, tcp::socket sock)
        : SocketConnection(*server, std::move(sock)), server_(server) {}

    void begin() override { read(); }

private:
    // Between requests a client may stay silent up to kKeepAlive; once it starts one, the whole
    // request must come within kRequestTime, so a slow sender cannot hold a slot for long.
    void read() {
        // A Beast parser handles one message only, so each request gets a new one. This destroys
        // the previous request, whose answer has been written by now.
        parser_.emplace();
        parser_->header_limit(16 * 1024);
        parser_->body_limit(kMaxBody);
        // Bytes that came in after the previous request stay in buf_. The next request may already
        // be there in full, and waiting on the socket could then wait for nothing.
        if (buf_.size() > 0) return readRequest();
        expireAfter(kKeepAlive, shared_from_this());
        // Waits for bytes without consuming them, so the idle limit can give way to the request
        // limit before parsing starts.
        sock_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
            if (ec) return self->end();
            self->readRequest();
        });
    }

    void readRequest() {
        expireAfter(kRequestTime, shared_from_this());
        http::async_read(sock_, buf_, *parser_,
                         [self = shared_from_this()](error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(error_code ec) {
        noDeadline();
        touch();
        if (!ec) {
            if (!server_->calls_) {
                const Request& req = parser_->get();
                return write(respond(*server_->rig_, req), req.keep_alive());
            }
            // A call may wait for the radio's read-back: off the loop, which serves every page
            // and station program. The session waits meanwhile; nothing else touches it.
            return asio::post(server_->calls_, [self = shared_from_this()] {
                // Refers into parser_, which stays untouched until read() replaces it after the
                // answer is written.
                const Request& req = self->parser_->get();
                Response res = respond(*self->server_->rig_, req);
                const bool keep = req.keep_alive();
                // The socket belongs to the loop, so write() must run there and not on the thread
                // that made the call.
                asio::post(self->sock_.get_executor(),
                           [self, res = std::move(res), keep]() mutable {
                               self->write(std::move(res), keep);
                           });
            });
        }
        // Text that is not HTTP is told so once; the connection ends after the answer.
        if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message) {
            Request bare;
            bare.version(11);
            return write(
                ec == http::error::body_limit
                    ? refusal(bare, http::status::payload_too_large, "413 Payload Too Large")
                    : refusal(bare, http::status::bad_request, "400 Bad Request"),
                false);
        }
        end();
    }

    void write(Response res, bool keep) {
        // async_write does not copy the message, so it is kept in a member until the handler runs.
        res_ = std::move(res);
        res_.keep_alive(keep);
        http::async_write(sock_, res_, [self = shared_from_this(), keep](error_code ec, size_t) {
            if (keep && !ec) return self->read();
            self->end();
        });
    }

    const std::shared_ptr<FlrigServer> server_;
    beast::flat_buffer buf_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response res_;
};

FlrigServer::FlrigServer(Private, asio::io_context& io, const rigctl::RigAccessMaker& makeRig,
                         LocalServerHooks hooks, asio::any_io_executor calls)
    : LocalServer(io, "flrig", "flrig XML-RPC", std::move(hooks)),
      rig_(makeRig("flrig")),
      calls_(std::move(calls)) {}

std::shared_ptr<FlrigServer> FlrigServer::start(asio::io_context& io, int port,
                                                const rigctl::RigAccessMaker& makeRig,
                                                LocalServerHooks hooks,
                                                asio::any_io_executor calls) {
    auto self =
        std::make_shared<FlrigServer>(Private{}, io, makeRig, std::move(hooks), std::move(calls));
    // Opens only after make_shared has returned: accepted() uses shared_from_this(), which needs a
    // shared_ptr that already owns the server.
    self->open(port);
    return self;
}

std::shared_ptr<LocalServer::SocketConnection> FlrigServer::accepted(tcp::socket sock) {
    return std::make_shared<Session>(std::static_pointer_cast<FlrigServer>(shared_from_this()),
                                     std::move(sock));
}

}  // namespace tav

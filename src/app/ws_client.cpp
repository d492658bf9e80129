#include "app/ws_client.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "app/http_state.h"

namespace tav {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace websocket = beast::websocket;

namespace {
std::string pageLabel(const net::ip::tcp::socket& s) {
    boost::system::error_code ec;
    const auto ep = s.remote_endpoint(ec);
    if (ec) return "page";
    return "page " + ep.address().to_string() + ":" + std::to_string(ep.port());
}
}  // namespace

Client::Client(net::ip::tcp::socket&& socket, std::shared_ptr<HttpState> state)
    : keyer_{newKeyerId(), pageLabel(socket)}, c_(std::move(socket)), state_(std::move(state)) {}

void Client::run(beast::http::request<beast::http::string_body> req) {
    websocket::permessage_deflate pmd;
    pmd.server_enable = false;
    pmd.client_enable = false;
    c_.set_option(pmd);
    c_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    c_.read_message_max(kReadLimit);
    auto self = shared_from_this();
    net::dispatch(c_.get_executor(), [self, req = std::move(req)]() mutable {
        auto r = std::make_shared<decltype(req)>(std::move(req));
        self->c_.async_accept(*r, [self, r](beast::error_code ec) { self->onAccept(ec); });
    });
}

void Client::onAccept(beast::error_code ec) {
    if (ec || state_->stopped) return;  // no page is registered
    state_->hub.join(shared_from_this());
    state_->hooks.hello(shared_from_this());
    doRead();
}

void Client::doRead() {
    c_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t n) {
        self->onRead(ec, n);
    });
}

void Client::onRead(beast::error_code ec, std::size_t) {
    if (ec || state_->stopped) {
        fail();
        return;
    }
    if (!c_.got_text()) {  // binary from the page carries nothing for us
        in_.consume(in_.size());
        doRead();
        return;
    }
    std::string text = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    // The next read waits for this message to be handled: one page's messages stay in order,
    // and a slow handler never stalls the loop (nor the rigctl and flrig clients on it).
    net::post(state_->dispatch, [self = shared_from_this(), text = std::move(text)] {
        self->state_->hooks.message(self, text);
        net::post(self->c_.get_executor(), [self] { self->doRead(); });
    });
}

void Client::fail() {
    if (failed_) return;
    failed_ = true;
    if (state_->stopped) return;  // the server's stop took the page out of the hub
    state_->hub.leave(shared_from_this());
    state_->hooks.left(shared_from_this());
}

bool Client::deliver(WsMsg m) {
    {
        std::lock_guard lk(qmu_);
        if (closed_ || send_.size() >= kQueueCap) return false;
        send_.push_back(std::move(m));
        if (writing_) return true;
        writing_ = true;
    }
    net::post(c_.get_executor(), [self = shared_from_this()] { self->doWrite(); });
    return true;
}

void Client::doWrite() {
    WsMsg m;
    {
        std::lock_guard lk(qmu_);
        if (send_.empty()) {
            writing_ = false;
            return;
        }
        m = send_.front();
    }
    c_.binary(m.typ == WsMsg::Type::Binary);
    // The shared bytes outlive the write: the handler keeps its own reference.
    c_.async_write(net::buffer(*m.data),
                   [self = shared_from_this(), keep = m.data](beast::error_code ec, std::size_t n) {
                       self->onWrite(ec, n);
                   });
}

void Client::onWrite(beast::error_code ec, std::size_t) {
    if (ec) {
        // The writer ends; what is queued later is never written. The read side notices too.
        std::lock_guard lk(qmu_);
        send_.clear();
        closed_ = true;
        writing_ = false;
        return;
    }
    {
        std::lock_guard lk(qmu_);
        if (!send_.empty()) send_.pop_front();
    }
    doWrite();
}

void Client::closeQueue() {
    std::lock_guard lk(qmu_);
    closed_ = true;
}

void Client::close() {
    net::post(c_.get_executor(), [self = shared_from_this()] {
        beast::error_code ec;
        beast::get_lowest_layer(self->c_).socket().shutdown(net::ip::tcp::socket::shutdown_both,
                                                            ec);
        beast::get_lowest_layer(self->c_).socket().close(ec);
    });
}

}  // namespace tav

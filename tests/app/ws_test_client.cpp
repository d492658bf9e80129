/*
 * Connects a WebSocket client for tests and runs its traffic on one background thread. The
 * constructor connects and handshakes synchronously, then starts a read loop in which doRead()
 * asks for one message and onRead() stores it and asks for the next. send() posts an entry to the
 * same thread, where out_ is a queue whose front is being written, and blocks until that entry's
 * promise is set. The queue and failed_ need no lock because they belong to that thread until it
 * is joined; got_, binary_ and open_ are shared with callers under mu_.
 */
#include "ws_test_client.h"

#include <future>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace tav::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Tcp = net::ip::tcp;

// One message waiting to be written, and the sender waiting for it.
struct WsTestClient::Outgoing {
    std::string text;
    std::promise<void> done;
};

WsTestClient::WsTestClient(uint16_t port, const std::string& key)
    : work_(net::make_work_guard(ioc_)), ws_(ioc_) {
    // Connect and handshake before the I/O thread exists: nothing else touches the stream yet.
    beast::error_code ec;
    beast::get_lowest_layer(ws_).connect(Tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                                         ec);
    // After an early return no thread exists and ok_ stays false, so send() returns at once and
    // the destructor has nothing to join.
    if (ec) return;
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws?k=" + key, ec);
    if (ec) return;
    ws_.text(true);
    ok_ = true;
    open_ = true;
    // This only starts the read; its handler cannot run before the thread below enters run().
    doRead();
    // The work guard keeps run() going even after a read error, so a later send() still gets its
    // handler run and is released through failed_.
    io_ = std::thread([this] { ioc_.run(); });
}

WsTestClient::~WsTestClient() {
    if (io_.joinable()) {
        // Closing on the I/O thread ends the pending read and any write; then the thread runs
        // out of work and returns.
        net::post(ioc_, [this] {
            beast::error_code ec;
            auto& sock = beast::get_lowest_layer(ws_).socket();
            sock.shutdown(Tcp::socket::shutdown_both, ec);
            sock.close(ec);
        });
        // Without dropping the guard, run() would not return and the join would hang.
        work_.reset();
        io_.join();
    }
    // Senders still waiting (none should be) are released.
    for (auto& o : out_) o->done.set_value();
}

void WsTestClient::doRead() {
    ws_.async_read(in_, [this](beast::error_code ec, size_t) { onRead(ec); });
}

void WsTestClient::onRead(beast::error_code ec) {
    // An error ends the loop for good, since no further read is started.
    if (ec) {
        failed_ = true;
        {
            std::lock_guard lk(mu_);
            open_ = false;
        }
        cv_.notify_all();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Binary messages leave only their arrival time, so count() and the indexes of since() and
    // waitFor() cover text messages alone.
    if (!ws_.got_text()) {
        std::lock_guard lk(mu_);
        binary_.push_back(now);
    } else {
        // With exceptions off, text that is not JSON becomes a discarded value, which is stored
        // and counted like the rest.
        Json j = Json::parse(beast::buffers_to_string(in_.data()), nullptr, false);
        {
            std::lock_guard lk(mu_);
            got_.push_back(std::move(j));
        }
        cv_.notify_all();
    }
    // async_read appends to the buffer, so it must be emptied or the next message would follow
    // this one's bytes.
    in_.consume(in_.size());
    doRead();
}

bool WsTestClient::open() const {
    std::lock_guard lk(mu_);
    return open_;
}

void WsTestClient::send(const std::string& text) {
    if (!ok_) return;
    auto o = std::make_shared<Outgoing>();
    o->text = text;
    auto written = o->done.get_future();
    // The handler shares ownership of the entry, which therefore outlives a send() that gave up
    // waiting.
    net::post(ioc_, [this, o] {
        if (failed_) {
            o->done.set_value();
            return;
        }
        out_.push_back(o);
        // Beast allows one write at a time: a size of 1 means none was in flight, otherwise
        // onWrite() gets to this entry in turn.
        if (out_.size() == 1) doWrite();
    });
    // Generous: a server that stops reading fails the test that depends on it, not the run.
    written.wait_for(std::chrono::seconds(30));
}

void WsTestClient::doWrite() {
    // The buffer refers to the text without copying it, so the entry stays in out_ until onWrite()
    // pops it.
    ws_.async_write(net::buffer(out_.front()->text),
                    [this](beast::error_code ec, size_t) { onWrite(ec); });
}

void WsTestClient::onWrite(beast::error_code ec) {
    out_.front()->done.set_value();
    out_.pop_front();
    if (ec) {
        // A failed stream takes no more writes: release everyone still waiting.
        failed_ = true;
        for (auto& o : out_) o->done.set_value();
        out_.clear();
        return;
    }
    if (!out_.empty()) doWrite();
}

size_t WsTestClient::count() const {
    std::lock_guard lk(mu_);
    return got_.size();
}

std::vector<std::chrono::steady_clock::time_point> WsTestClient::binaryTimes() const {
    std::lock_guard lk(mu_);
    return binary_;
}

std::vector<WsTestClient::Json> WsTestClient::since(size_t from) const {
    std::lock_guard lk(mu_);
    if (from >= got_.size()) return {};
    return {got_.begin() + static_cast<long>(from), got_.end()};
}

std::optional<WsTestClient::Json> WsTestClient::waitFor(const Pred& pred,
                                                        std::chrono::milliseconds timeout,
                                                        size_t from) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lk(mu_);
    // Messages are only appended, so i stays valid while the lock is released and each message is
    // tested once. With three stored, from = 3 waits for the fourth. The predicate runs with mu_
    // held and must not call count(), since() or another wait.
    size_t i = from;
    for (;;) {
        for (; i < got_.size(); ++i)
            if (pred(got_[i])) return got_[i];
        if (cv_.wait_until(lk, deadline) == std::cv_status::timeout) {
            // A message may have been stored just as the time ran out, so the new ones get a last
            // look.
            for (; i < got_.size(); ++i)
                if (pred(got_[i])) return got_[i];
            return std::nullopt;
        }
    }
}

std::optional<WsTestClient::Json> WsTestClient::waitType(const std::string& t,
                                                         std::chrono::milliseconds timeout,
                                                         size_t from, const Pred& also) const {
    // Stored values may be arrays or discarded, on which value() throws, so the object test comes
    // first.
    return waitFor(
        [&](const Json& m) { return m.is_object() && m.value("t", "") == t && (!also || also(m)); },
        timeout, from);
}

}  // namespace tav::test

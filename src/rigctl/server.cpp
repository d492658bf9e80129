#include "rigctl/server.h"

#include <array>

#include <boost/asio/write.hpp>

#include "rigctl/commands.h"
#include "rigctl/line_reader.h"

namespace tav {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// One client: reads lines, answers each, writes the answers of one read before reading more,
// so a client that does not read its answers stops being read.
class RigCtl::Session final : public LocalServer::SocketConnection,
                              public std::enable_shared_from_this<Session> {
public:
    Session(const std::shared_ptr<RigCtl>& server, tcp::socket sock)
        : SocketConnection(*server, std::move(sock)), server_(server) {}

    void begin() override { read(); }

    void read() {
        sock_.async_read_some(
            asio::buffer(buf_),
            [self = shared_from_this()](error_code ec, size_t n) { self->onRead(ec, n); });
    }

private:
    void onRead(error_code ec, size_t n) {
        auto onLine = [this](std::string_view raw) {
            std::string_view line = rigctl::trimLine(raw);
            if (line.empty()) return true;
            rigctl::Reply r = rigctl::handle(*server_->rig_, line);
            out_ += r.text;
            return !r.quit;
        };
        bool more = !ec;
        if (n > 0 && !reader_.feed(std::string_view(buf_.data(), n), onLine)) more = false;
        if (ec == asio::error::eof) reader_.finish(onLine);
        if (out_.empty()) {
            if (more)
                read();
            else
                end();
            return;
        }
        asio::async_write(sock_, asio::buffer(out_),
                          [self = shared_from_this(), more](error_code werr, size_t) {
                              self->out_.clear();
                              if (more && !werr) return self->read();
                              self->end();
                          });
    }

    const std::shared_ptr<RigCtl> server_;
    rigctl::LineReader reader_;
    std::array<char, 4096> buf_{};
    std::string out_;
};

RigCtl::RigCtl(Private, asio::io_context& io, std::shared_ptr<rigctl::RigAccess> rig,
               RigCtlHooks hooks)
    : LocalServer(io, "rigctl", "rigctl Hamlib NET", std::move(hooks)), rig_(std::move(rig)) {}

std::shared_ptr<RigCtl> RigCtl::start(asio::io_context& io, int port,
                                      std::shared_ptr<rigctl::RigAccess> rig, RigCtlHooks hooks) {
    auto self = std::make_shared<RigCtl>(Private{}, io, std::move(rig), std::move(hooks));
    self->open(port);
    return self;
}

std::shared_ptr<LocalServer::Connection> RigCtl::accepted(tcp::socket sock) {
    return std::make_shared<Session>(std::static_pointer_cast<RigCtl>(shared_from_this()),
                                     std::move(sock));
}

Json serverStatusRecord(bool on, const LocalServer* server) {
    Json d = Json::object();
    d["on"] = on;
    if (server) {
        LocalServerStatus s = server->status();
        d["addr"] = s.addr;
        d["clients"] = s.clients;
        if (!s.lastErr.empty()) d["error"] = s.lastErr;
        if (!s.lastErrCode.empty()) d["errorCode"] = s.lastErrCode;
    }
    return d;
}

}  // namespace tav

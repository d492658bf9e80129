#include "rigctl/server.h"

#include <array>

#include <boost/asio/write.hpp>

#include "rigctl/commands.h"
#include "rigctl/line_reader.h"
#include "util/strf.h"

namespace tav {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {
// How long a line may stay unfinished before its connection ends.
constexpr auto kPartialLine = std::chrono::seconds(30);
}  // namespace

// One client: reads lines, answers each, writes the answers of one read before reading more,
// so a client that does not read its answers stops being read.
class RigCtl::Session final : public LocalServer::SocketConnection,
                              public std::enable_shared_from_this<Session> {
public:
    Session(const std::shared_ptr<RigCtl>& server, tcp::socket sock)
        : SocketConnection(*server, std::move(sock)),
          server_(server),
          who_("rigctl " + peerName()),
          rig_(server->makeRig_(who_)) {}

    void begin() override {
        server_->log(who_ + " : client connecté");
        read();
    }

    void read() {
        sock_.async_read_some(
            asio::buffer(buf_),
            [self = shared_from_this()](error_code ec, size_t n) { self->onRead(ec, n); });
    }

private:
    void onRead(error_code ec, size_t n) {
        touch();
        auto onLine = [this](std::string_view raw) {
            std::string_view line = rigctl::trimLine(raw);
            if (line.empty()) return true;
            // A browser's request reaching the port: its body may carry commands.
            if (rigctl::browserLine(line)) {
                server_->log(
                    strf("%s : requête de navigateur refusée, connexion fermée", who_.c_str()));
                return false;
            }
            rigctl::Reply r = rigctl::handle(*rig_, line);
            out_ += r.text;
            return !r.quit;
        };
        bool more = !ec;
        if (n > 0 && !reader_.feed(std::string_view(buf_.data(), n), onLine)) more = false;
        if (ec == asio::error::eof) reader_.finish(onLine);
        // Half a line held without end: a client that stalls mid-line holds a slot for nothing.
        if (reader_.pending() == 0)
            noDeadline();
        else if (!deadlineArmed())
            expireAfter(kPartialLine, shared_from_this());
        if (out_.empty()) {
            if (more)
                read();
            else
                finish();
            return;
        }
        asio::async_write(sock_, asio::buffer(out_),
                          [self = shared_from_this(), more](error_code werr, size_t) {
                              self->out_.clear();
                              if (more && !werr) return self->read();
                              self->finish();
                          });
    }

    // The client is gone: what it keyed ends with it.
    void finish() {
        rig_->release();
        server_->log(who_ + " : client parti");
        end();
    }

    const std::shared_ptr<RigCtl> server_;
    const std::string who_;
    const std::shared_ptr<rigctl::RigAccess> rig_;
    rigctl::LineReader reader_;
    std::array<char, 4096> buf_{};
    std::string out_;
};

RigCtl::RigCtl(Private, asio::io_context& io, rigctl::RigAccessMaker makeRig, RigCtlHooks hooks)
    : LocalServer(io, "rigctl", "rigctl Hamlib NET", std::move(hooks)),
      makeRig_(std::move(makeRig)) {}

std::shared_ptr<RigCtl> RigCtl::start(asio::io_context& io, int port,
                                      rigctl::RigAccessMaker makeRig, RigCtlHooks hooks) {
    auto self = std::make_shared<RigCtl>(Private{}, io, std::move(makeRig), std::move(hooks));
    self->open(port);
    return self;
}

std::shared_ptr<LocalServer::SocketConnection> RigCtl::accepted(tcp::socket sock) {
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

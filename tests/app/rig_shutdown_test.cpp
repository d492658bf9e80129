// The program's end reaches rigctl clients of every listener it had, also those a port change
// left behind: their threads call into the App, so they must be gone before it is.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "app_fixture.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using Tcp = asio::ip::tcp;

uint16_t freeTcpPort() {
    asio::io_context io;
    Tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

class RigShutdown : public test::AppFixture {
protected:
    // A client that has had one answer, so that its connection thread is surely serving it.
    std::unique_ptr<Tcp::socket> servedClient(uint16_t port) {
        auto s = std::make_unique<Tcp::socket>(io_);
        boost::system::error_code ec;
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
            s->connect({asio::ip::make_address("127.0.0.1"), port}, ec);
            if (!ec) break;
            s->close();
        }
        EXPECT_FALSE(ec) << ec.message();
        asio::write(*s, asio::buffer(std::string("\\chk_vfo\n")), ec);
        char c;
        asio::read(*s, asio::buffer(&c, 1), ec);
        EXPECT_FALSE(ec) << ec.message();
        return s;
    }
    // true when the server side closed the connection (end of stream; a read would block otherwise,
    // so the process still being alive is what this tells apart from an exit).
    static bool endedByServer(Tcp::socket& s) {
        s.non_blocking(true);
        char buf[256];
        for (auto until = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < until;) {
            boost::system::error_code ec;
            s.read_some(asio::buffer(buf), ec);
            if (ec == asio::error::eof || ec == asio::error::connection_reset) return true;
            if (ec == asio::error::would_block) std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    asio::io_context io_;
};

TEST_F(RigShutdown, EndsTheConnectionsOfTheCurrentAndEarlierListeners) {
    auto& p = page();
    const uint16_t first = freeTcpPort();
    p.send(Json{{"t", "config"}, {"data", {{"rigctlOn", true}, {"rigctlPort", first}}}});
    auto early = servedClient(first);

    const uint16_t second = freeTcpPort();
    p.send(Json{{"t", "config"}, {"data", {{"rigctlPort", second}}}});
    auto late = servedClient(second);

    // still served after the port change, as before
    boost::system::error_code ec;
    asio::write(*early, asio::buffer(std::string("\\chk_vfo\n")), ec);
    char c;
    asio::read(*early, asio::buffer(&c, 1), ec);
    ASSERT_FALSE(ec) << ec.message();

    app_->shutdown();
    EXPECT_TRUE(endedByServer(*early));
    EXPECT_TRUE(endedByServer(*late));
}

}  // namespace
}  // namespace tav

// Demonstration under load: many pages and rigctl clients at once, one page that stops reading.
#include "blackbox.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/process.h"
#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;
using Tcp = net::ip::tcp;

// A page that opens its socket and then never reads from it, with a small receive buffer so
// that the program's side fills up soon.
class StalledPage {
public:
    StalledPage(uint16_t port, const std::string& key) : ws_(ioc_) {
        auto& sock = ws_.next_layer().socket();
        boost::system::error_code ec;
        sock.open(Tcp::v4(), ec);
        sock.set_option(net::socket_base::receive_buffer_size(4096), ec);
        sock.connect({net::ip::make_address("127.0.0.1"), port}, ec);
        if (!ec) ws_.handshake("127.0.0.1:" + std::to_string(port), "/ws?k=" + key, ec);
        ok = !ec;
    }
    bool ok = false;

private:
    net::io_context ioc_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
};

// One rigctl client asking for the frequency at a steady pace; the time of each answer.
class RigctlClient {
public:
    RigctlClient(uint16_t port, Steady::time_point until) : sock_(ioc_) {
        thread_ = std::thread([this, port, until] { run(port, until); });
    }
    ~RigctlClient() { join(); }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::vector<double> latenciesMs;
    int errors = 0;

private:
    void run(uint16_t port, Steady::time_point until) {
        boost::system::error_code ec;
        for (auto give = Steady::now() + 10s; Steady::now() < give;
             std::this_thread::sleep_for(100ms)) {
            sock_.connect({net::ip::make_address("127.0.0.1"), port}, ec);
            if (!ec) break;
            sock_.close();
        }
        if (ec) {
            ++errors;
            return;
        }
        net::streambuf in;
        while (Steady::now() < until) {
            const auto asked = Steady::now();
            net::write(sock_, net::buffer(std::string("f\n")), ec);
            if (!ec) net::read_until(sock_, in, '\n', ec);
            if (ec) {
                ++errors;
                return;
            }
            latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - asked).count());
            std::string line;
            std::istream is(&in);
            std::getline(is, line);
            if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) ++errors;
            std::this_thread::sleep_for(50ms);
        }
    }
    net::io_context ioc_;
    Tcp::socket sock_;
    std::thread thread_;
};

class Load : public BlackBox {};

TEST_F(Load, DemonstrationServesManyPagesAndRigctlClientsWithoutGrowing) {
    const int seconds = trials(10, 60);
    const int pages = 20, rigClients = 20;
    const uint16_t rigPort = freeTcpPort();
    writeConfig({{"rigctlOn", true}, {"rigctlPort", rigPort}});
    auto prog = start();
    ASSERT_TRUE(prog);
    const ProcView proc{prog->process().pid()};

    std::vector<std::unique_ptr<WsTestClient>> readers;
    for (int i = 0; i + 1 < pages; ++i) readers.push_back(page());
    StalledPage stalled(port_, pageKey_);
    ASSERT_TRUE(stalled.ok);
    readers[0]->send(Json{{"t", "demo"}});
    for (auto& r : readers)
        ASSERT_TRUE(r->waitType("conn", 10s, 0, [](const Json& m) {
            return body(m).is_object() && body(m).value("demo", false);
        }));
    ASSERT_TRUE(eventually([&] { return readers[0]->binaryTimes().size() >= 5; }, 10s))
        << "no scope frames";

    const auto begin = Steady::now();
    const auto end = begin + std::chrono::seconds(seconds);
    std::vector<std::unique_ptr<RigctlClient>> rig;
    for (int i = 0; i < rigClients; ++i)
        rig.push_back(std::make_unique<RigctlClient>(rigPort, end));

    // Resident memory once a second; the first part of the run lets caches and queues settle.
    const int settle = std::min(10, seconds / 3);
    long rssSettled = 0, rssMax = 0, rssLast = 0;
    for (int s = 1; s <= seconds; ++s) {
        std::this_thread::sleep_until(begin + std::chrono::seconds(s));
        rssLast = proc.rssKiB();
        if (s == settle) rssSettled = rssLast;
        if (s > settle) rssMax = std::max(rssMax, rssLast);
    }
    std::vector<double> all;
    int rigErrors = 0;
    for (auto& c : rig) {
        c->join();
        all.insert(all.end(), c->latenciesMs.begin(), c->latenciesMs.end());
        rigErrors += c->errors;
    }

    // Frames in the measured window, page by page; the best reader stands for what was sent.
    const auto from = begin + 1s, to = end - 1s;
    std::vector<size_t> got;
    for (auto& r : readers) {
        const auto times = r->binaryTimes();
        got.push_back(static_cast<size_t>(std::count_if(
            times.begin(), times.end(), [&](auto t) { return t >= from && t < to; })));
    }
    const size_t best = *std::max_element(got.begin(), got.end());
    const size_t worst = *std::min_element(got.begin(), got.end());
    const double nominal = std::chrono::duration<double>(to - from).count() / 0.085;
    ASSERT_GT(best, 0u);
    EXPECT_GE(static_cast<double>(worst), 0.98 * static_cast<double>(best));
    for (auto& r : readers) EXPECT_TRUE(r->open());

    const double p99 = percentile(all, 99);
    EXPECT_EQ(rigErrors, 0);
    EXPECT_GT(all.size(), static_cast<size_t>(rigClients * seconds));
    // The 10 ms bound is the stress run's; the short run in the test command shares a busy
    // machine (and sanitizers), so it only catches a stalled server.
    EXPECT_LT(p99, stressRun() ? 10.0 : 100.0);
    // Allocator noise aside, nothing accumulates.
    EXPECT_LE(rssMax, rssSettled + std::max(2048L, rssSettled / 20))
        << rssSettled << " KiB at " << settle << " s, up to " << rssMax << " KiB later";

    figure("load.seconds", std::to_string(seconds));
    figure("load.frames",
           strf("reading pages %zu..%zu of best %zu (%.1f%%), nominal cadence %.0f (%.1f%%)", worst,
                best, best, 100.0 * static_cast<double>(worst) / static_cast<double>(best), nominal,
                100.0 * static_cast<double>(worst) / nominal));
    figure("load.rigctl", strf("%zu requests, p50 %.2f ms, p99 %.2f ms, max %.2f ms", all.size(),
                               percentile(all, 50), p99, percentile(all, 100)));
    figure("load.rss_kib", strf("%ld at %d s, max %ld after, %ld at %d s", rssSettled, settle,
                                rssMax, rssLast, seconds));
}

// The page's file over a fresh connection, within a time limit.
bool pageServed(uint16_t port) {
    namespace http = boost::beast::http;
    net::io_context ioc;
    boost::beast::tcp_stream s(ioc);
    http::request<http::empty_body> req{http::verb::get, "/", 11};
    req.set(http::field::host, strf("127.0.0.1:%u", unsigned(port)));
    http::response<http::string_body> res;
    boost::beast::flat_buffer buf;
    bool ok = false;
    s.expires_after(10s);
    s.async_connect(
        Tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](boost::system::error_code ec) {
            if (ec) return;
            http::async_write(s, req, [&](boost::system::error_code wec, size_t) {
                if (wec) return;
                http::async_read(s, buf, res, [&](boost::system::error_code rec, size_t) {
                    ok = !rec && res.result() == http::status::ok;
                });
            });
        });
    ioc.run();
    return ok;
}

// More idle connections than the usual descriptor limit: the page still gets in (the oldest
// idle ones make room), and the program holds a bounded number of descriptors.
TEST_F(Load, IdleConnectionsPastTheDescriptorLimitLeaveRoomForThePage) {
    platform::raiseDescriptorLimit();  // this side holds them all too
    writeConfig({});
    // The usual soft limit under a higher hard one, as most desktops have it.
    auto prog = std::make_unique<RunningProgram>(
        "/usr/bin/prlimit", std::vector<std::string>{"--nofile=1024:4096", TAV_PROGRAM},
        platform::EnvChanges{
            {"XDG_CONFIG_HOME", home_.string()}, {"APPDATA", std::nullopt}, {"BROWSER", "none"}});
    ASSERT_TRUE(prog->started());
    port_ = prog->waitPort();
    ASSERT_NE(port_, 0);
    const ProcView proc{prog->process().pid()};
    net::io_context ioc;
    std::vector<std::unique_ptr<Tcp::socket>> held;
    const int wanted = 1100;
    for (int i = 0; i < wanted; ++i) {
        auto sock = std::make_unique<Tcp::socket>(ioc);
        boost::system::error_code ec;
        sock->connect({net::ip::make_address("127.0.0.1"), port_}, ec);
        if (ec == boost::system::errc::too_many_files_open)
            GTEST_SKIP() << "this side cannot hold " << wanted;
        ASSERT_FALSE(ec) << ec.message();
        held.push_back(std::move(sock));
    }
    std::this_thread::sleep_for(1s);
    const double cpu0 = proc.cpuSeconds();
    const auto t0 = Steady::now();
    const bool served = pageServed(port_);
    EXPECT_TRUE(served);
    if (served) {  // a handshake the program never answers would wait for good
        auto p = std::make_unique<WsTestClient>(port_, prog->pageKey());
        EXPECT_TRUE(p->ok());
        EXPECT_TRUE(p->waitType("hello", 10s).has_value());
    }
    std::this_thread::sleep_for(1s);
    const double cpuShare =
        (proc.cpuSeconds() - cpu0) / std::chrono::duration<double>(Steady::now() - t0).count();
    const size_t fds = proc.fds();
    EXPECT_LT(fds, 600u);
    figure("idle_connections.fds", std::to_string(fds));
    figure("idle_connections.cpu", strf("%.0f %%", cpuShare * 100));
    figure("idle_connections.rss_kib", std::to_string(proc.rssKiB()));
}

}  // namespace
}  // namespace tav::test

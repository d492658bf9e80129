// What a local attacker or a foreign web page can reach of the running program.
#include "blackbox.h"

#include <fstream>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using Tcp = net::ip::tcp;

// A status of 0, which no HTTP answer carries, means that no reply came: the connection or the
// read failed.
struct Reply {
    int status = 0;
    std::string body;
};

// One GET on a fresh connection; an empty header value leaves the header out.
Reply get(uint16_t port, const std::string& target, const std::string& host,
          const std::string& origin = {}) {
    net::io_context ioc;
    beast::tcp_stream s(ioc);
    beast::error_code ec;
    s.connect(Tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return {};
    http::request<http::empty_body> req{http::verb::get, target, 11};
    // Beast adds no Host by itself to a request built this way, so skipping the field really sends
    // a request without one.
    if (!host.empty()) req.set(http::field::host, host);
    if (!origin.empty()) req.set(http::field::origin, origin);
    // The write's error is not looked at: the read below overwrites it and decides the result, as
    // a server may answer before it has taken the whole request.
    http::write(s, req, ec);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(s, buf, res, ec);
    if (ec) return {};
    return {static_cast<int>(res.result_int()), res.body()};
}

// The WebSocket handshake's outcome: 101 when accepted, else the refusal's status.
int handshake(uint16_t port, const std::string& host, const std::string& origin,
              const std::string& target) {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws(ioc);
    beast::error_code ec;
    beast::get_lowest_layer(ws).connect(Tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                                        ec);
    // No connection gives 0, which can be mistaken neither for an acceptance nor for a refusal.
    if (ec) return 0;
    websocket::response_type res;
    // handshake() takes only a host and a target, so the Origin has to be added by this hook,
    // which runs on the upgrade request before it is sent.
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& req) {
        if (!origin.empty()) req.set(http::field::origin, origin);
    }));
    // A refusal sets ec too, but the server's response is still stored in res, so the status is
    // read from there and ec is left alone.
    ws.handshake(res, host, target, ec);
    return res.result_int();
}

class Security : public BlackBox {};

TEST_F(Security, ListenersAreOnLoopbackOnly) {
    const uint16_t rigPort = freeTcpPort();
    writeConfig({{"rigctlOn", true}, {"rigctlPort", rigPort}});
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    const ProcView proc{prog->process().pid()};
    std::vector<Listener> ours;
    // The listener table is matched to the process by socket inode, which keeps other programs'
    // ports out of the check. The list is cleared at each try, or a retry would count the same
    // socket twice. Two are awaited because the web and rigctl listeners need not open at the same
    // moment.
    ASSERT_TRUE(eventually(
        [&] {
            ours.clear();
            const auto inodes = proc.socketInodes();
            for (const auto& l : listeners())
                if (std::find(inodes.begin(), inodes.end(), l.inode) != inodes.end())
                    ours.push_back(l);
            return ours.size() >= 2;
        },
        10s));
    std::string seen;
    bool web = false, rig = false;
    for (const auto& l : ours) {
        EXPECT_TRUE(l.loopback()) << l.address << ":" << l.port;
        // Two listeners found do not prove that they are the expected two, so each port is ticked
        // off separately.
        web = web || l.port == port_;
        rig = rig || l.port == rigPort;
        seen += strf("%s%s:%u", seen.empty() ? "" : ", ", l.address.c_str(), l.port);
    }
    EXPECT_TRUE(web);
    EXPECT_TRUE(rig);
    figure("security.listeners", seen);
}

TEST_F(Security, ForeignOriginOrHostIsRefusedOnThePageAndTheSocket) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    // Built after start(), since the port changes at each start.
    const std::string own = strf("127.0.0.1:%u", port_);
    const std::string ownOrigin = "http://" + own;
    const std::string withKey = "/ws?k=" + pageKey_;
    struct Case {
        const char* name;
        std::string host, origin;
        bool allowed;
    };
    // The refused origins each differ from the page's own in scheme, host or port, so a check that
    // compared only one of these would let some through. "null" is what browsers send for an
    // origin they will not name. The rebound name stands for a foreign name that resolves to this
    // machine: the port is right and there is no Origin, so only the Host gives it away.
    const Case cases[] = {
        {"own host", own, "", true},
        {"own origin", own, ownOrigin, true},
        {"localhost", strf("localhost:%u", port_), strf("http://localhost:%u", port_), true},
        {"foreign origin", own, "http://evil.example", false},
        {"foreign origin, our port", own, strf("http://evil.example:%u", port_), false},
        {"opaque origin", own, "null", false},
        {"other scheme, our host", own, "https://" + own, false},
        {"file scheme", own, "file://" + own, false},
        {"foreign host", "evil.example", "", false},
        {"rebound name", strf("evil.example:%u", port_), "", false},
        {"other port", "127.0.0.1:1", "", false},
    };
    // Each handshake carries the right key, so a 403 here can only come from the Host or the
    // Origin.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply page = get(port_, "/", c.host, c.origin);
        if (c.allowed) {
            EXPECT_EQ(page.status, 200);
            EXPECT_EQ(handshake(port_, c.host, c.origin, withKey), 101);
        } else {
            EXPECT_EQ(page.status, 403);
            // The status alone would not show that the page was held back; its markup must be
            // absent from the refusal too.
            EXPECT_EQ(page.body.find("<html"), std::string::npos);
            EXPECT_EQ(handshake(port_, c.host, c.origin, withKey), 403);
        }
    }
    // Without a Host at all.
    EXPECT_EQ(get(port_, "/", "").status, 403);
}

// Another local user or program could open the socket and key the transmitter: the socket
// takes only the key the address of the page carries, kept in the configuration folder.
TEST_F(Security, SocketTakesOnlyThePageKey) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    // Checked first because the wrong keys below are cut and altered from this one.
    ASSERT_EQ(pageKey_.size(), 64u);
    // Asks the copy running now (its port changes at each start).
    const auto tryKey = [&](const std::string& target, bool withOrigin = false) {
        const std::string own = strf("127.0.0.1:%u", port_);
        return handshake(port_, own, withOrigin ? "http://" + own : "", target);
    };
    std::string wrong = pageKey_;
    // A key ending in '0' gets a '1' and any other gets a '0', so the result always differs in one
    // character and keeps its length.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // Besides missing and wrong values, these try keys of 63 and 65 characters, which a comparison
    // of prefixes would accept, and a parameter "kk", in which a plain search for "k=" would find
    // the key.
    const std::string refused[] = {
        "/ws",
        "/ws?x=3",
        "/ws?k=",
        "/ws?k=" + wrong,
        "/ws?k=" + pageKey_.substr(0, 63),
        "/ws?k=" + pageKey_ + "0",
        "/ws?kk=" + pageKey_,
        "/ws?k=" + std::string(64, '0'),
    };
    // Eight targets, with and without an Origin, three times over: 48 refusals, against which the
    // single log line is checked below.
    for (int round = 0; round < 3; ++round)
        for (const auto& t : refused) {
            SCOPED_TRACE(t);
            EXPECT_EQ(tryKey(t), 403);
            EXPECT_EQ(tryKey(t, true), 403);
        }
    EXPECT_EQ(tryKey("/ws?k=" + pageKey_), 101);
    EXPECT_EQ(tryKey("/ws?x=3&k=" + pageKey_, true), 101);
    auto p = page();

    // Logged once, not once per attempt.
    prog->rest(1500ms);
    // Each match adds one. The total must be exactly 1, so a refusal that is never logged fails as
    // well.
    int logged = 0;
    for (const auto& l : prog->lines)
        logged += l.find("connexion refusée sur /ws") != std::string::npos;
    EXPECT_EQ(logged, 1);

    // Only its owner may read the key.
    const fs::path keyFile = home_ / "Tavrin710" / "page.key";
    EXPECT_EQ(fs::status(keyFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Only root can take on another user's identity with setpriv, so this part is skipped for an
    // ordinary user.
    if (runTool("/usr/bin/id", {"-u"}) == std::optional<std::string>("0")) {
        // Another user reaches the folder (a file beside the key is readable) but not the key.
        fs::permissions(home_, fs::perms::others_exec, fs::perm_options::add);
        // Execute permission on a folder lets others pass through it without listing it. Both
        // levels need it, as the path to the key crosses both.
        fs::permissions(home_ / "Tavrin710", fs::perms::others_exec, fs::perm_options::add);
        std::ofstream(home_ / "Tavrin710" / "open.txt") << "open\n";
        fs::permissions(home_ / "Tavrin710" / "open.txt", fs::perms::others_read,
                        fs::perm_options::add);
        const auto asNobody = [](const fs::path& f) {
            return runTool("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                "/bin/cat", f.string()});
        };
        // The control for the next line: if this file could not be read either, failing to read
        // the key would prove nothing about the key's own permissions.
        EXPECT_EQ(asNobody(home_ / "Tavrin710" / "open.txt"), std::optional<std::string>("open"));
        EXPECT_FALSE(asNobody(keyFile).has_value());
    }

    // The next start on this folder keeps the key (an open page's address still works), and a
    // key file others could read is replaced.
    const std::string first = pageKey_;
    p->send(Json{{"t", "quit"}});
    // The old process must be gone first, so that the handshake after the restart is answered by
    // the new one.
    ASSERT_TRUE(gone(prog->process(), 15s));
    prog = start();
    ASSERT_TRUE(prog);
    EXPECT_EQ(pageKey_, first);
    EXPECT_EQ(tryKey("/ws?k=" + first), 101);
    page()->send(Json{{"t", "quit"}});
    ASSERT_TRUE(gone(prog->process(), 15s));

    // Turns 0600 into 0644. The next start must then make a new key, restore 0600 and refuse the
    // old key, which others may have read meanwhile.
    fs::permissions(keyFile, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    prog = start();
    ASSERT_TRUE(prog);
    EXPECT_NE(pageKey_, first);
    EXPECT_EQ(pageKey_.size(), 64u);
    EXPECT_EQ(fs::status(keyFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(tryKey("/ws?k=" + first), 403);
    EXPECT_EQ(tryKey("/ws?k=" + pageKey_), 101);
}

TEST_F(Security, MessageOverOneMebibyteEndsOnlyItsOwnConnection) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    auto bystander = page();
    auto big = page();
    // 1048577 bytes, one more than the limit. The content does not matter, only the size.
    big->send(std::string((1 << 20) + 1, ' '));
    EXPECT_TRUE(eventually([&] { return !big->open(); }, 10s));
    // Asking for the ports and getting an answer shows that the program still serves this
    // connection, which open() alone would not.
    const size_t mark = bystander->count();
    bystander->send(Json{{"t", "ports"}});
    EXPECT_TRUE(bystander->waitType("ports", 10s, mark));
    EXPECT_TRUE(bystander->open());
    EXPECT_FALSE(gone(prog->process(), 0ms));
}

// The raw reply to one request written as given: its status, 0 when the connection closed first.
int rawStatus(uint16_t port, const std::string& request) {
    // The request goes out as raw text because Beast's set() replaces a field of the same name, so
    // get() could not send two Host lines.
    net::io_context ioc;
    beast::tcp_stream s(ioc);
    beast::error_code ec;
    s.connect(Tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
    if (ec) return 0;
    net::write(s, net::buffer(request), ec);
    beast::flat_buffer buf;
    http::response<http::string_body> res;
    s.expires_after(10s);
    http::read(s, buf, res, ec);
    return ec ? 0 : static_cast<int>(res.result_int());
}

TEST_F(Security, MalformedRequestsGetAnAnswer) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    const std::string own = strf("127.0.0.1:%u", port_);
    // Complete upgrade headers, so that only the doubled Host is left to explain the 400.
    const std::string ws =
        "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // Both orders are tried because code that looked at just the first or just the last Host would
    // accept one of them; two identical ones are refused as well. The last case is the control:
    // the same raw form with one Host gets the page.
    const Case cases[] = {
        {"two hosts, ours first",
         "GET / HTTP/1.1\r\nHost: " + own + "\r\nHost: evil.example\r\n\r\n", 400},
        {"two hosts, ours second",
         "GET / HTTP/1.1\r\nHost: evil.example\r\nHost: " + own + "\r\n\r\n", 400},
        {"two hosts on /ws",
         "GET /ws HTTP/1.1\r\nHost: " + own + "\r\nHost: " + own + "\r\n" + ws + "\r\n", 400},
        {"headers over the limit",
         "GET / HTTP/1.1\r\nHost: " + own + "\r\nX-Pad: " + std::string(16000, 'a') + "\r\n\r\n",
         431},
        {"one host", "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawStatus(port_, c.request), c.status);
    }
}

// Nesting far deeper than any page message needs, well under the size limit.
TEST_F(Security, DeeplyNestedPageMessagesAreRefused) {
    writeConfig({{"port", "/dev/ttyUSB7"}});
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    // 400000 bytes in all, well below the 1048576 allowed, so the size limit cannot be what
    // refuses it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The same idea with objects: 100000 openings of five bytes, the 1 and 100000 closings make
    // 600001 bytes.
    const std::string deepObject = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += R"({"a":)";
        return s + "1" + std::string(100000, '}');
    }();
    // Each message is closed properly and is valid JSON, so depth is the only thing against it. In
    // the last one, "rts" stands beside the deep part to reveal a message that was taken in part.
    const std::string messages[] = {
        R"({"t":"set","k":"freqA","v":)" + deep + "}",
        R"({"t":"act","a":"tune","x":)" + deep + "}",
        R"({"t":"ui","data":)" + deep + "}",
        R"({"t":"memories","data":)" + deepObject + "}",
        R"({"t":"config","data":{"rts":true,"x":)" + deep + "}}",
    };
    for (const auto& m : messages) {
        // Only the start goes into the trace, as the messages run to hundreds of kilobytes.
        SCOPED_TRACE(m.substr(0, 30));
        p->send(m);
        // The answer to "ports" on the same connection shows that the message before it ended
        // neither the connection nor the program.
        const size_t mark = p->count();
        p->send(Json{{"t", "ports"}});
        ASSERT_TRUE(p->waitType("ports", 10s, mark)) << prog->rest(1s);
    }
    EXPECT_FALSE(gone(prog->process(), 0ms));
    // Nothing of them was taken.
    const Json saved = Json::parse(readText(configFile()), nullptr, false);
    EXPECT_FALSE(saved.is_object() &&
                 (saved.contains("ui") || saved.contains("memories") || saved.value("rts", false)));
}

// Files planted where a request could land if a path reached the disk.
TEST_F(Security, NoRequestPathReachesTheFileSystem) {
    writeConfig({});
    // A string found nowhere else, so its presence in a reply can only mean that one of the two
    // planted files was read.
    const std::string secret = "planted-secret-7c1";
    std::ofstream(home_ / "Tavrin710" / "secret.txt") << secret;
    std::ofstream(home_ / "secret.txt") << secret;
    auto prog = start();
    ASSERT_TRUE(prog);
    const std::string own = strf("127.0.0.1:%u", port_);
    // The folder's own name, for paths that climb out of it and come back in.
    const std::string dir = home_.filename().string();
    // The same few files are sought by plain names, climbing paths, percent-encoded dots and
    // slashes, doubled slashes, backslashes and an encoded zero byte, since each form could pass a
    // check made before decoding or on another separator.
    const std::string targets[] = {
        "/secret.txt",
        "/Tavrin710/config.json",
        "/config.json",
        "/../" + dir + "/secret.txt",
        "/js/../../" + dir + "/secret.txt",
        "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e" + home_.string() + "/secret.txt",
        "/..%2f..%2f..%2f..%2f..%2f..%2fetc%2fpasswd",
        "/../../../../../../etc/passwd",
        "//etc/passwd",
        "/" + home_.string() + "/secret.txt",
        "/index.html/../../secret.txt",
        "/js/%2e%2e/%2e%2e/secret.txt",
        "/.%00./secret.txt",
        "/C:/Windows/win.ini",
        "/..\\..\\secret.txt",
        "/proc/self/environ",
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t);
        // The target is sent exactly as written, without the tidying a browser would do, and with
        // the right Host, so that the answer concerns the path alone.
        const Reply r = get(port_, t, own);
        // Either refusal will do: a path may be rejected as malformed or simply not found.
        EXPECT_TRUE(r.status == 404 || r.status == 400) << r.status;
        EXPECT_EQ(r.body.find(secret), std::string::npos);
        // The passwd file has an entry for root that starts this way, which would betray the
        // system paths among the targets.
        EXPECT_EQ(r.body.find("root:"), std::string::npos);
    }
    EXPECT_EQ(get(port_, "/", own).status, 200);  // and the page is still served
}

}  // namespace
}  // namespace tav::test

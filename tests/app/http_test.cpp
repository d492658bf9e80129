// The local HTTP server: embedded files only, content types, cache validation, the Host rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/content_type.h"
#include "app/page_key.h"
#include "app/request_rules.h"
#include "app/web_files.h"
#include "app_fixture.h"

namespace tav {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

// Holds copies of what a test compares, so it outlives the parser and the connection in request().
// A header the server did not send reads as an empty string, so a comparison with a real value
// also proves the header was there.
struct Reply {
    int status = 0;
    std::string contentType;
    std::string body;
    std::string etag;
    std::string cacheControl;
};

// One request on a fresh connection. `host` empty: the correct Host; "-": no Host at all.
// `ifNoneMatch` empty: no such header.
Reply request(uint16_t port, const std::string& target, std::string host = {},
              http::verb method = http::verb::get, const std::string& ifNoneMatch = {}) {
    // Every call here is synchronous, so the io_context is never run. The stream is local and
    // closes on return, which gives each request its own connection. The overloads without an
    // error code throw, so a refused connection or a broken answer fails the test instead of
    // giving an empty Reply.
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> req{method, target, 11};
    if (host.empty()) host = "127.0.0.1:" + std::to_string(port);
    // The swap above has already turned an empty host into the right one, so the only value left
    // to leave out is "-".
    if (host != "-") req.set(http::field::host, host);
    if (!ifNoneMatch.empty()) req.set(http::field::if_none_match, ifNoneMatch);
    http::write(stream, req);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> parser;
    // A HEAD answer may announce a length and send no bytes. Without this, set before the read,
    // the parser would wait for a body that never comes.
    parser.skip(method == http::verb::head);
    http::read(stream, buf, parser);
    const auto& res = parser.get();
    return {static_cast<int>(res.result_int()), std::string(res[http::field::content_type]),
            res.body(), std::string(res[http::field::etag]),
            std::string(res[http::field::cache_control])};
}

// Tests on this fixture go through a socket to the running app_. The plain TESTs below call the
// helper functions directly and need no server.
class HttpServe : public test::AppFixture {};

TEST_F(HttpServe, RootGivesIndexHtml) {
    const Reply r = request(app_->port(), "/");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "text/html; charset=utf-8");
    const WebFile* index = findWebFile("index.html");
    // An ASSERT, not an EXPECT: index is dereferenced just below.
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(r.body, index->data);
    EXPECT_EQ(request(app_->port(), "/?x=3").body,
              index->data);  // the query is not part of the name
}

// Walks the folder on disk and compares each file with what the server sends: body against the
// disk, type against contentTypeFor, tag against the embedded table. A file changed on disk but
// not embedded again fails on its body.
TEST_F(HttpServe, EveryFileUnderWebIsServedByteForByte) {
    const std::filesystem::path web = TAV_WEB_DIR;
    size_t seen = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(web)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(e.path(), web).generic_string();
        // Hidden names are not expected in the table. The first test catches them in a subfolder
        // ("js/.x"), the second at the top (".x"), where no slash comes before the dot.
        if (rel.find("/.") != std::string::npos || rel[0] == '.') continue;
        SCOPED_TRACE(rel);
        const Reply r = request(app_->port(), "/" + rel);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.contentType, contentTypeFor(rel));
        EXPECT_EQ(r.body, test::readText(e.path()));
        EXPECT_EQ(r.cacheControl, "no-cache");
        const WebFile* f = findWebFile(rel);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(r.etag, f->etag);
        ++seen;
    }
    // The loop only proves that what is on disk is served. The equal count proves the reverse,
    // that the table holds no extra entry, such as a file since deleted from the folder.
    EXPECT_EQ(seen, webFiles().size());
}

TEST(WebFiles, TagsAreQuotedHashesThatDifferWithTheContent) {
    std::map<std::string_view, std::string_view> byTag;  // tag -> content
    for (const WebFile& f : webFiles()) {
        SCOPED_TRACE(f.path);
        // 18 is 16 hex digits plus the two quotes, which belong to the tag; substr(1, 16) below
        // takes just the digits.
        ASSERT_EQ(f.etag.size(), 18u);
        EXPECT_EQ(f.etag.front(), '"');
        EXPECT_EQ(f.etag.back(), '"');
        EXPECT_EQ(f.etag.substr(1, 16).find_first_not_of("0123456789abcdef"),
                  std::string_view::npos);
        // One tag for two different contents would keep a stale file in the browser.
        const auto [it, fresh] = byTag.emplace(f.etag, f.data);
        // emplace keeps the first entry when the tag is already known. Two files may share a tag,
        // but only if their contents are equal.
        if (!fresh) {
            EXPECT_EQ(it->second, f.data);
        }
    }
}

// The browser revalidates every file (no-cache) and gets a body only when its copy is stale.
TEST_F(HttpServe, IfNoneMatchGives304OnlyForTheCurrentTag) {
    const uint16_t port = app_->port();
    const WebFile* index = findWebFile("index.html");
    ASSERT_NE(index, nullptr);
    const std::string tag(index->etag);
    const Reply first = request(port, "/");
    EXPECT_EQ(first.etag, tag);
    EXPECT_EQ(request(port, "/").etag, tag);  // the same on every request
    EXPECT_NE(request(port, "/app.css").etag, tag);

    // The body column is false for every HEAD, even with a 200. With an 18-character tag,
    // substr(0, 17) drops the closing quote, so adding x and a quote gives 17 characters between
    // the quotes, one too many. substr(1, 16) is the bare digits, and "," is a list with no tag in
    // it.
    const struct {
        http::verb method;
        std::string ifNoneMatch;
        int status;
        bool body;
    } cases[] = {
        {http::verb::get, tag, 304, false},
        {http::verb::get, "W/" + tag, 304, false},
        {http::verb::get, "\"0000000000000000\", " + tag, 304, false},
        {http::verb::get, "*", 304, false},
        {http::verb::head, tag, 304, false},
        // An older build's tag, a near miss, an unquoted one: the whole new file.
        {http::verb::get, "\"0000000000000000\"", 200, true},
        {http::verb::get, tag.substr(0, 17) + "x\"", 200, true},
        {http::verb::get, tag.substr(1, 16), 200, true},
        {http::verb::get, ",", 200, true},
        {http::verb::head, "\"0000000000000000\"", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch);
        const Reply r = request(port, "/", {}, c.method, c.ifNoneMatch);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body ? std::string(index->data) : "");
        // The tag and the cache rule must come with a 304 as well as a 200, since this runs for
        // every row.
        EXPECT_EQ(r.etag, tag);
        EXPECT_EQ(r.cacheControl, "no-cache");
    }
    // A tag does not open a door: a missing name is still 404, a foreign Host still 403.
    EXPECT_EQ(request(port, "/nope.html", {}, http::verb::get, "*").status, 404);
    EXPECT_EQ(request(port, "/", "evil.example", http::verb::get, tag).status, 403);
}

TEST(ContentType, ByExtension) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"app.css", "text/css; charset=utf-8"},
        {"js/store.js", "text/javascript; charset=utf-8"},
        {"icon.svg", "image/svg+xml"},
        {"fonts/barlow-condensed-medium.woff", "font/woff"},
        {"fonts/OFL-BarlowCondensed.txt", "text/plain; charset=utf-8"},
        {"x.json", "application/json"},
        {"x.png", "image/png"},
        {"x.bin", "application/octet-stream"},
        {"js", "application/octet-stream"},
    };
    // The last two rows are the fallback: an unknown extension, and a name with no dot, where "js"
    // must not be taken for an extension.
    for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.path), c.type) << c.path;
}

TEST_F(HttpServe, NamesOutsideTheTableAre404AndNeverReachTheDisk) {
    // Files that exist on disk where a careless server would look for them.
    std::ofstream("secret.txt") << "secret";
    const std::string abs = std::filesystem::absolute("secret.txt").string();
    const std::string port = std::to_string(app_->port());
    // "%2e%2e" is ".." in percent-encoding. "/js/%2e%2e/index.html" would lead to a file that does
    // exist if the server decoded and resolved it, so its 404 shows that names are looked up as
    // they stand. "/index.html/" shows the same for a trailing slash.
    const char* targets[] = {
        "/secret.txt",
        "/../secret.txt",
        "/../../../../../../etc/passwd",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/js/../../secret.txt",
        "/js/%2e%2e/index.html",
        "//etc/passwd",
        "/etc/passwd",
        "/js/",
        "/index.html/",
        "/nope.html",
        "/ws/x",
    };
    for (const char* t : targets) {
        const Reply r = request(app_->port(), t);
        EXPECT_EQ(r.status, 404) << t;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << t;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << t;
    }
    EXPECT_EQ(request(app_->port(), abs).status, 404);  // absolute file path as target
    // The full-URL form of a target is not reduced to its path, so it is a 404 even though
    // index.html is in the table.
    EXPECT_EQ(request(app_->port(), "http://127.0.0.1:" + port + "/index.html").status, 404);
    // The checks above are EXPECTs, which let the test run on, so a failed one does not leave this
    // file in the working directory.
    std::filesystem::remove("secret.txt");
}

TEST_F(HttpServe, ForeignHostIsRefused) {
    const std::string p = std::to_string(app_->port());
    // The port is part of the rule: a right name without it is refused, and so is a longer number
    // that merely ends in it (port 8080 gives 18080). Letter case in the name does not matter. "-"
    // sends no Host at all.
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + p, 200},    {"localhost:" + p, 200}, {"LocalHost:" + p, 200},
        {"evil.example:" + p, 403}, {"127.0.0.1", 403},      {"localhost", 403},
        {"127.0.0.1:1" + p, 403},   {"127.0.0.2:" + p, 403}, {"-", 403},
    };
    for (const auto& c : cases)
        EXPECT_EQ(request(app_->port(), "/", c.host).status, c.status) << c.host;
    // The WebSocket path falls under the same rule.
    EXPECT_EQ(request(app_->port(), "/ws", "evil.example:" + p).status, 403);
}

TEST_F(HttpServe, OtherMethodsAndPlainWsRequestsAreErrors) {
    EXPECT_EQ(request(app_->port(), "/", {}, http::verb::post).status, 405);
    const Reply head = request(app_->port(), "/", {}, http::verb::head);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(request(app_->port(), "/ws").status, 400);  // not an upgrade
}

// Answers are read one after another from one stream, so stray bytes after any of them would break
// the next step. The error answers must also leave the connection open, since steps follow them.
TEST_F(HttpServe, KeepAliveServesSeveralRequestsOnOneConnection) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), app_->port()));
    // Shared by all steps on purpose: a read may take in more than one message's bytes, and what
    // is left over must be there for the next parse.
    beast::flat_buffer buf;
    struct Step {
        http::verb method;
        const char* target;
        const char* host;  // null: the right one
        int status;
        // Rows with four values leave this false.
        bool tag = false;  // sends index.html's tag in If-None-Match
    };
    // A HEAD answer of any status, or a 304, carries no body, or its bytes would pass for the
    // next answer.
    const Step steps[] = {
        {http::verb::get, "/", nullptr, 200},        {http::verb::get, "/nope", nullptr, 404},
        {http::verb::head, "/nope", nullptr, 404},   {http::verb::get, "/", nullptr, 200},
        {http::verb::head, "/", nullptr, 200},       {http::verb::head, "/", "evil.example", 403},
        {http::verb::get, "/", nullptr, 304, true},  {http::verb::get, "/", nullptr, 200},
        {http::verb::head, "/", nullptr, 304, true}, {http::verb::get, "/", nullptr, 200},
    };
    const std::string host = "127.0.0.1:" + std::to_string(app_->port());
    const std::string tag(findWebFile("index.html")->etag);
    for (const Step& s : steps) {
        http::request<http::empty_body> req{s.method, s.target, 11};
        req.set(http::field::host, s.host ? s.host : host);
        if (s.tag) req.set(http::field::if_none_match, tag);
        http::write(stream, req);
        // A parser handles a single message, so each answer needs a new one.
        http::response_parser<http::string_body> parser;
        // Only HEAD has to be told: the parser cannot know the request's method, while a 304 has
        // no body by its status alone.
        parser.skip(s.method == http::verb::head);
        beast::error_code ec;
        http::read(stream, buf, parser, ec);
        // Stops at the first failed read, because later answers could no longer be matched to
        // their steps.
        ASSERT_FALSE(ec) << s.target << ": " << ec.message();
        EXPECT_EQ(parser.get().result_int(), s.status) << s.target;
    }
}

TEST(PageKey, QueryParameterAndComparison) {
    EXPECT_EQ(queryParam("/ws?x=3&k=ab", "k"), std::optional<std::string_view>("ab"));
    EXPECT_EQ(queryParam("/ws?k=ab&x=3", "k"), std::optional<std::string_view>("ab"));
    // A name without "=" is present and empty, which differs from nullopt, the answer for a
    // missing name.
    EXPECT_EQ(queryParam("/ws?k", "k"), std::optional<std::string_view>(""));
    EXPECT_EQ(queryParam("/ws?k=ab#x", "k"), std::optional<std::string_view>("ab"));
    // The whole name must match: neither "kk" nor "xk" counts as "k".
    EXPECT_EQ(queryParam("/ws?kk=ab&xk=c", "k"), std::nullopt);
    EXPECT_EQ(queryParam("/ws", "k"), std::nullopt);
    EXPECT_EQ(queryParam("/ws?", "k"), std::nullopt);

    EXPECT_TRUE(pageKeyMatches("abc", "abc"));
    // In order: empty, too short, last letter wrong, too long, first letter wrong, wrong case.
    for (const char* given : {"", "ab", "abd", "abcd", "xbc", "ABC"})
        EXPECT_FALSE(pageKeyMatches(given, "abc")) << given;
    // This matters because "/ws?k" yields an empty value: with an empty key on the server side,
    // plain equality would let it in.
    EXPECT_FALSE(pageKeyMatches("", ""));  // no key, no entry
}

// One folder is taken through a series of states, each building on the file the step before left.
// loadPageKey returns the key and uses note to say when something was out of order, so note stays
// empty on a normal first run.
TEST(PageKey, StoredOnceOwnerOnlyAndReplacedWhenUnfit) {
    namespace fs = std::filesystem;
    const auto dir = test::freshDir("key");
    const auto file = dir / kPageKeyFile;
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    std::string note;
    const std::string key = loadPageKey(dir.string(), note);
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(note, "");
    EXPECT_EQ(test::readText(file), key + "\n");
    // Compares the whole mode, so any extra bit for the group or others fails.
    EXPECT_EQ(fs::status(file).permissions(), ownerOnly);
    EXPECT_EQ(loadPageKey(dir.string(), note), key);
    const auto other = test::freshDir("key");
    EXPECT_NE(loadPageKey(other.string(), note), key);
    fs::remove_all(other);

    // Damaged, or open to others: a new key, and a word about it.
    const char* damages[] = {"short\n", "",
                             "not hex at all, but sixty-four characters long, padded out here!!\n"};
    for (const char* damage : damages) {
        std::ofstream(file, std::ios::trunc) << damage;
        // Sets the mode again so that the content alone can be the reason for a new key.
        fs::permissions(file, ownerOnly);
        const std::string next = loadPageKey(dir.string(), note);
        EXPECT_EQ(next.size(), 64u) << damage;
        EXPECT_NE(note, "") << damage;
        EXPECT_EQ(test::readText(file), next + "\n");
    }
    // Not a regular file: a FIFO would hang the start, a device would never end.
    fs::remove(file);
    // mkfifo fails on an existing name, hence the remove before it. The mode is owner only, so the
    // file's type is what makes it unfit.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(loadPageKey(dir.string(), note).size(), 64u);
    EXPECT_NE(note, "");
    EXPECT_TRUE(fs::is_regular_file(file));
    fs::remove(file);
    fs::create_symlink("/dev/zero", file);
    EXPECT_EQ(loadPageKey(dir.string(), note).size(), 64u);
    EXPECT_NE(note, "");
    // is_symlink looks at the link itself. A key written through the link would leave it in place,
    // so this proves the link was replaced.
    EXPECT_FALSE(fs::is_symlink(file));

    const std::string kept = loadPageKey(dir.string(), note);
    // "add" keeps the owner's bits, so 0600 becomes 0604. Others may have read the key by then, so
    // it must be replaced and not just have its mode put back.
    fs::permissions(file, fs::perms::others_read, fs::perm_options::add);
    EXPECT_NE(loadPageKey(dir.string(), note), kept);
    EXPECT_EQ(fs::status(file).permissions(), ownerOnly);

    // A folder that cannot be written still gives a key for this run.
    const std::string missing = (dir / "no" / "such" / "folder").string();
    EXPECT_EQ(loadPageKey(missing, note).size(), 64u);
    EXPECT_NE(note.find("non enregistrée"), std::string::npos) << note;
    fs::remove_all(dir);
}

TEST(RequestRules, EtagMatchesLikeACacheCheck) {
    const std::string_view tag = "\"ab12\"";
    // The quotes are part of the tag, so the bare ab12 fails, as does text after the closing
    // quote. Blanks around an entry are ignored and a leading W/ is dropped, but only with a
    // capital W. The tag's own letters are compared with their case.
    const struct {
        const char* header;
        bool match;
    } cases[] = {
        {"\"ab12\"", true},
        {"W/\"ab12\"", true},
        {" \"ab12\" ", true},
        {"\"x\",\"ab12\"", true},
        {"\"x\" , W/\"ab12\"", true},
        {"*", true},
        {" * ", true},
        {"", false},
        {"ab12", false},
        {"\"ab1\"", false},
        {"\"ab12\"x", false},
        {"\"AB12\"", false},
        {"\"x\", \"y\"", false},
        {",,", false},
        {"w/\"ab12\"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(etagMatches(c.header, tag), c.match) << c.header;
}

TEST(RequestRules, TargetPathDropsTheQuery) {
    EXPECT_EQ(targetPath("/ws?x=3"), "/ws");
    EXPECT_EQ(targetPath("/"), "/");
    // The cut is at the first "?"; a second one belongs to the query.
    EXPECT_EQ(targetPath("/a?b?c"), "/a");
}

}  // namespace
}  // namespace tav

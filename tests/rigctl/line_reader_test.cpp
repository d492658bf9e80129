/*
 * Checks how a byte stream is cut into lines for a handler, and which lines count as browser
 * traffic. Chunks go in through feed, which passes on each finished line and returns false once
 * reading must stop; finish hands over a last line that had no line feed. Each test uses a fresh
 * reader, because partial text and the overlong state carry over between calls.
 */
#include "rigctl/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::rigctl {
namespace {

struct Collect {
    std::vector<std::string> lines;
    bool operator()(std::string_view l) {
        lines.emplace_back(l);
        return true;
    }
};

TEST(LineReader, SplitsAcrossChunksAndDropsCrBeforeLf) {
    LineReader r;
    Collect c;
    // Passed by reference so the lines land in c itself, even if the callable is copied.
    auto cb = std::ref(c);
    EXPECT_TRUE(r.feed("f\r\nF 7", cb));
    EXPECT_TRUE(r.feed("074000\n\nm\r", cb));
    // The CR that ended the previous chunk still belongs to this LF, so "m" comes out without it;
    // the CR inside "x\ry" has no LF after it and stays.
    EXPECT_TRUE(r.feed("\nx\ry\n", cb));
    EXPECT_EQ(c.lines, (std::vector<std::string>{"f", "F 7074000", "", "m", "x\ry"}));
}

TEST(LineReader, LastLineWithoutLineFeedAtEnd) {
    LineReader r;
    Collect c;
    r.feed("f\nq", std::ref(c));
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_TRUE(r.finish(std::ref(c)));
    EXPECT_EQ(c.lines.back(), "q");
    EXPECT_TRUE(r.finish(std::ref(c)));  // nothing twice
    EXPECT_EQ(c.lines.size(), 2u);
}

TEST(LineReader, StopsWhenTheHandlerSaysSo) {
    LineReader r;
    std::vector<std::string> seen;
    // The refused line is itself delivered, but "b", already in the same chunk, is not.
    EXPECT_FALSE(r.feed("a\nq\nb\n", [&](std::string_view l) {
        seen.emplace_back(l);
        return l != "q";
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "q"}));
}

TEST(LineReader, LineLimit) {
    struct Row {
        size_t length;
        bool inOneChunk;
        bool ok;
    };
    const size_t max = LineReader::kMaxLine;
    // The limit is inclusive and must not depend on how the bytes are chunked.
    for (Row row : {Row{max, true, true}, Row{max, false, true}, Row{max + 1, true, false},
                    Row{max + 1, false, false}, Row{70000, false, false}}) {
        LineReader r;
        Collect c;
        std::string line(row.length, 'x');
        bool ok = true;
        if (row.inOneChunk) {
            ok = r.feed(line + "\nf\n", std::ref(c));
        } else {
            for (size_t i = 0; i < line.size() && ok; i += 4096)
                ok = r.feed(std::string_view(line).substr(i, 4096), std::ref(c));
            if (ok) ok = r.feed("\nf\n", std::ref(c));
        }
        EXPECT_EQ(ok, row.ok) << row.length;
        EXPECT_EQ(r.tooLong(), !row.ok) << row.length;
        if (row.ok) {
            ASSERT_EQ(c.lines.size(), 2u);
            EXPECT_EQ(c.lines[0].size(), row.length);
        } else {
            EXPECT_TRUE(c.lines.empty()) << "nothing after an overlong line";
            // The refusal lasts: even a short, complete line is turned away afterwards.
            EXPECT_FALSE(r.feed("f\n", std::ref(c)));
        }
    }
}

// What a browser's request looks like line by line, against every rigctl command shape.
TEST(BrowserLine, RequestLinesAndHeadersButNoCommand) {
    for (const char* line :
         {"POST / HTTP/1.1", "GET /index.html HTTP/1.0", "OPTIONS * HTTP/1.1",
          "Host: 127.0.0.1:4532", "Content-Type: text/plain;charset=UTF-8",
          "Origin: http://localhost:8000", "sec-fetch-mode:no-cors", "Content-Length:13"})
        EXPECT_TRUE(rigctl::browserLine(line)) << line;
    for (const char* line :
         {"F 7123000", "T 1", "\\dump_state", "+\\get_vfo_info VFOA", "V VFOB", "f",
          "set_freq VFOA 14074000", "M PKTUSB 3000", "q", "X HTTP/1.1", "GET", "a: b c"})
        EXPECT_EQ(rigctl::browserLine(line), std::string_view(line) == "a: b c") << line;
}

}  // namespace
}  // namespace tav::rigctl

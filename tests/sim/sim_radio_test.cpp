// The simulated radio as a byte stream: time-outs, partial reads, close, several writers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim_test_util.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A time-out is an ordinary result, zero bytes without failure, which lets a caller tell a silent
// radio from a closed one.
TEST(SimRadioStream, ReadWithNothingQueuedTimesOutWithoutError) {
    SimRadio radio;
    char buf[16];
    const auto t0 = Steady::now();
    ReadResult r = radio.read(buf, sizeof buf);
    const auto waited = Steady::now() - t0;
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.n, 0u);
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 1s);
}

TEST(SimRadioStream, SmallBuffersTakeAnswersInOrder) {
    SimRadio radio;
    ASSERT_EQ(radio.write("FA;FB;"), "");
    std::string got;
    char buf[5];
    // Each answer is 12 bytes, so 24 bytes through a 5-byte buffer take at least five reads; the
    // cap of ten leaves room for shorter ones, yet ends the loop if bytes go missing.
    for (int i = 0; i < 10 && got.size() < 24; ++i) {
        ReadResult r = radio.read(buf, sizeof buf);
        ASSERT_FALSE(r.failed());
        EXPECT_LE(r.n, sizeof buf);
        got.append(buf, r.n);
    }
    EXPECT_EQ(got, "FA003645000;FB003700000;");
}

TEST(SimRadioStream, ReadReturnsAsSoonAsAnAnswerArrives) {
    SimRadio radio;
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        radio.write("ID;");
    });
    char buf[16];
    std::string got;
    const auto t0 = Steady::now();
    while (got.size() < 7 && Steady::now() - t0 < 2s) {
        ReadResult r = radio.read(buf, sizeof buf);
        ASSERT_FALSE(r.failed());
        got.append(buf, r.n);
    }
    writer.join();
    EXPECT_EQ(got, "ID0650;");
}

TEST(SimRadioStream, CloseEndsTheStreamForGood) {
    SimRadio radio;
    ASSERT_EQ(radio.write("FA;"), "");
    radio.close();
    char buf[16];
    const auto t0 = Steady::now();
    ReadResult r = radio.read(buf, sizeof buf);
    EXPECT_TRUE(r.failed());  // the unread answer is dropped
    EXPECT_EQ(r.n, 0u);
    // 50 ms is the shortest time-out the first test accepts, so finishing sooner shows that read
    // fails at once instead of waiting one out.
    EXPECT_LT(Steady::now() - t0, 50ms);
    EXPECT_NE(radio.write("FA;"), "");
    radio.close();  // again: still closed, no harm
    EXPECT_TRUE(radio.read(buf, sizeof buf).failed());
}

TEST(SimRadioStream, CloseReleasesABlockedReader) {
    SimRadio radio;
    ReadResult r;
    // The reader thread writes this flag without a lock; the main thread looks at it only after
    // join, which orders the two accesses.
    bool sawEnd = false;
    std::thread reader([&] {
        char buf[16];
        // A real reader loops on time-outs until the stream ends.
        for (int i = 0; i < 100 && !sawEnd; ++i) {
            r = radio.read(buf, sizeof buf);
            sawEnd = r.failed();
        }
    });
    // Shorter than the 50 ms time-out floor, so close normally lands while the first read is still
    // waiting.
    std::this_thread::sleep_for(20ms);
    radio.close();
    reader.join();
    EXPECT_TRUE(sawEnd);
}

// Answers of one write stay together even with two writers and a reader at work.
TEST(SimRadioStream, AnswersOfOneWriteAreNotInterleaved) {
    SimRadio radio;
    constexpr int kRounds = 300;
    // A failed ASSERT_EQ leaves only this lambda, so the other threads run on and are still
    // joined.
    auto writeMany = [&](const char* cmds) {
        for (int i = 0; i < kRounds; ++i) ASSERT_EQ(radio.write(cmds), "");
    };
    std::string got;
    std::thread reader([&] {
        char buf[64];
        // That is 17700 bytes, at least 277 reads of 64; the loop's cap ends the thread if some
        // never arrive.
        const size_t want = kRounds * (24 + 35);  // "FA…;FB…;" and "ID0650;IF…;"
        for (int i = 0; i < 10000 && got.size() < want; ++i) {
            ReadResult r = radio.read(buf, sizeof buf);
            if (r.failed()) return;
            got.append(buf, r.n);
        }
    });
    std::thread a(writeMany, "FA;FB;");
    std::thread b(writeMany, "ID;IF;");
    a.join();
    b.join();
    reader.join();

    int pairsAB = 0, pairsIdIf = 0;
    size_t pos = 0;
    std::string prev;
    // Cuts at each semicolon and keeps the previous answer: FA, FB, ID0650, IF passes, while FA,
    // ID0650, FB fails because FB then follows ID0650.
    while (pos < got.size()) {
        const size_t end = got.find(';', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = got.substr(pos, end - pos);
        if (line.starts_with("FB")) {
            EXPECT_TRUE(prev.starts_with("FA")) << "FB after " << prev;
            ++pairsAB;
        } else if (line.starts_with("IF")) {
            EXPECT_EQ(prev, "ID0650") << "IF after " << prev;
            ++pairsIdIf;
        }
        prev = line;
        pos = end + 1;
    }
    // The order checks alone would pass if whole pairs were lost; the counts catch that.
    EXPECT_EQ(pairsAB, kRounds);
    EXPECT_EQ(pairsIdIf, kRounds);
}

}  // namespace
}  // namespace tav

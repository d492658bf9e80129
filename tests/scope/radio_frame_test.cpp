/*
 * Checks the steps that turn raw bridge bytes into the page's frame, each on its own, without a
 * library or a clock. appendStream collects bytes and bounds their number, and cutRadioFrame takes
 * one complete frame out of that same buffer, changing it in place. radioFields then decodes the
 * big-endian fields of a frame, and scopeFrameFromRadio builds the little-endian frame for the
 * page from them. The input comes from the builders in radio_frames.h, so a case states just the
 * fields it is about.
 */
#include "scope/radio_frame.h"

#include <gtest/gtest.h>

#include "radio_frames.h"

namespace tav {
namespace {

using test::concat;
using test::radioFrame;
using test::RadioSpec;
using test::slice;

// A cut removes everything up to the end of the trailer it used, so repeated calls walk through
// the stream in order. The three bytes of an unfinished frame must survive both the cuts and the
// failed call, because later reads are appended to them.
TEST(CutRadioFrame, TakesFramesOldestFirstAndKeepsTheRest) {
    Bytes a = radioFrame({.vfo = 1});
    Bytes b = radioFrame({.vfo = 2});
    Bytes tail = {1, 2, 3};
    Bytes stream = concat({a, b, tail});

    auto first = cutRadioFrame(stream);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, a);
    EXPECT_EQ(stream, concat({b, tail}));

    auto second = cutRadioFrame(stream);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, b);
    EXPECT_EQ(stream, tail);
    EXPECT_FALSE(cutRadioFrame(stream));
    EXPECT_EQ(stream, tail);
}

// A trailer closes a frame only if 4092 bytes stand before it. The one of a sits at 996 and is
// passed over; the one of b sits at 1000 + 4092 = 5092, so bytes 1000 to 5095 are the frame and
// the part before them is dropped.
TEST(CutRadioFrame, SkipsATrailerOfAFrameWhoseStartWasMissed) {
    Bytes a = radioFrame({.vfo = 1});
    Bytes b = radioFrame({.vfo = 2});
    // The stream begins 1000 bytes before a's trailer.
    Bytes stream = concat({slice(a, kRadioFrameSize - 1000, 1000), b});
    auto f = cutRadioFrame(stream);
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, b);
    EXPECT_TRUE(stream.empty());
}

// Length alone is not enough, and neither is a trailer alone. One byte short puts the trailer at
// 4091, just below the 4092 needed; the last case has 4096 bytes, but its trailer sits at 92.
TEST(CutRadioFrame, LeavesTheStreamAloneWithoutACompleteFrame) {
    Bytes a = radioFrame();
    struct Case {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"empty", {}},
        {"one byte short", slice(a, 1, kRadioFrameSize - 1)},
        {"only junk", Bytes(9000, 0xFF)},
        {"trailer only below 4092", concat({slice(a, 4000, 96), Bytes(4000, 0)})},
    };
    for (auto& c : cases) {
        Bytes before = c.stream;
        EXPECT_FALSE(cutRadioFrame(c.stream)) << c.what;
        EXPECT_EQ(c.stream, before) << c.what;
    }
}

TEST(AppendStream, CapsAStreamThatNeverShowsATrailer) {
    Bytes stream;
    Bytes chunk(4096, 0);
    for (int i = 0; i < 5; ++i) {
        // Each block is filled with its own number, so a byte's value later tells which block it
        // came from.
        chunk.assign(4096, static_cast<std::uint8_t>(i));
        appendStream(stream, chunk.data(), chunk.size());
    }
    ASSERT_EQ(stream.size(), 20480u);  // at the cap, not above it: kept whole
    chunk.assign(1, 9);
    appendStream(stream, chunk.data(), 1);
    ASSERT_EQ(stream.size(), kStreamKeep);
    // The newest bytes survive.
    EXPECT_EQ(stream.back(), 9);
    EXPECT_EQ(stream[kStreamKeep - 2], 4);
    // Of 20,481 bytes the oldest went. The first one left belongs to block 2, so the cut fell
    // somewhere from index 8192 to 12,287.
    EXPECT_EQ(stream.front(), 2);
}

// Families 0 and 1 put half the span on each side of the VFO: with span index 3, which is 10 kHz,
// 3,700,000 gives 3,695,000 to 3,705,000. Family 2 counts up from fixedLow instead. Sums are
// unsigned 32-bit and wrap without being clamped: 100 - 500,000 becomes 4,294,467,396.
TEST(RadioFields, ReadsTheRadiosFields) {
    struct Case {
        const char* what;
        RadioSpec in;
        // Values are in the order family, span index, mode character, VFO, low edge, high edge.
        RadioFields want;
    } cases[] = {
        {"centre 100 kHz",
         {.vfo = 14'074'000, .spanByte = 6, .family = 0, .modeByte = 0x2F},
         {0, 6, '2', 14'074'000, 14'024'000, 14'124'000}},
        {"family 7 counts as centre, nibble 12 as span 6",
         {.vfo = 7'100'000, .spanByte = 0xFC, .family = 7, .modeByte = 0xC0},
         {0, 6, 'C', 7'100'000, 7'050'000, 7'150'000}},
        {"cursor, high nibble of the span byte ignored",
         {.vfo = 3'700'000, .spanByte = 0x53, .family = 1, .modeByte = 0xA5},
         {1, 3, 'A', 3'700'000, 3'695'000, 3'705'000}},
        {"fixed window from 14.0 MHz, 200 kHz",
         {.vfo = 14'250'000, .spanByte = 7, .family = 2, .modeByte = 0x10, .fixedLow = 14'000'000},
         {2, 7, '1', 14'250'000, 14'000'000, 14'200'000}},
        {"odd span halves round down",
         {.vfo = 1'000'000, .spanByte = 0, .family = 0, .modeByte = 0xF0},
         {0, 0, 'F', 1'000'000, 999'500, 1'000'500}},
        {"edges wrap in 32 bits",
         {.vfo = 100, .spanByte = 9, .family = 0, .modeByte = 0},
         {0, 9, '0', 100, 100u - 500'000u, 500'100}},
        {"largest big-endian value",
         {.vfo = 0xFFFFFFFF, .spanByte = 1, .family = 2, .fixedLow = 0xFFFFFF00},
         {2, 1, '2', 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFF00u + 2000u}},
    };
    for (auto& c : cases) {
        Bytes f = radioFrame(c.in);
        RadioFields got = radioFields(f.data());
        EXPECT_EQ(got.family, c.want.family) << c.what;
        EXPECT_EQ(got.spanIdx, c.want.spanIdx) << c.what;
        EXPECT_EQ(got.modeCode, c.want.modeCode) << c.what;
        EXPECT_EQ(got.vfo, c.want.vfo) << c.what;
        EXPECT_EQ(got.low, c.want.low) << c.what;
        EXPECT_EQ(got.high, c.want.high) << c.what;
    }
}

// A level is 255 minus the radio's byte, so 0 gives 255, 200 gives 55 and the builder's default
// 0x80 gives 127. Points 0 and 849 are set apart from the fill to catch a conversion that is off
// by one at either end.
TEST(ScopeFrameFromRadio, CarriesHeaderAndInvertsLevels) {
    Bytes radio = radioFrame(
        {.vfo = 14'250'000, .spanByte = 7, .family = 2, .modeByte = 0xB3, .fixedLow = 14'000'000});
    radio[0] = 0;
    radio[1] = 255;
    radio[849] = 200;
    radio[850] = 7;  // beyond the 850 points: not a level

    Bytes f = scopeFrameFromRadio(radio);
    // Stops the test on a wrong size, since the ranges below index into the frame directly.
    ASSERT_EQ(f.size(), kScopeFrameSize);
    const Bytes wantStart = {0x53, 0, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), wantStart);
    ScopeHeader h;
    ASSERT_TRUE(readScopeHeader(f, h));
    EXPECT_EQ(h.low, 14'000'000u);
    EXPECT_EQ(h.high, 14'200'000u);
    EXPECT_EQ(h.vfo, 14'250'000u);
    EXPECT_EQ(h.spanIdx, 7);
    EXPECT_EQ(h.modeCode, 'B');
    // Little-endian on the page's side.
    const Bytes wantLow = {0x80, 0x9F, 0xD5, 0x00};
    // 14,000,000 is 0x00D59F80, and the lowest byte comes first.
    EXPECT_EQ(Bytes(f.begin() + 8, f.begin() + 12), wantLow);
    EXPECT_EQ(Bytes(f.begin() + 20, f.begin() + 24), Bytes(4, 0));
    EXPECT_EQ(f[26], 0);
    EXPECT_EQ(f[27], 0);
    EXPECT_EQ(levels(f)[0], 255);
    EXPECT_EQ(levels(f)[1], 0);
    EXPECT_EQ(levels(f)[2], 255 - 0x80);
    EXPECT_EQ(levels(f)[849], 55);
}

}  // namespace
}  // namespace tav

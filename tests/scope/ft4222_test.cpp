// The bridge against a stand-in library that the tests build: loaded by path, scripted stream.
#include "scope/ft4222.h"

#include <gtest/gtest.h>

#include "platform/dynlib.h"
#include "radio_frames.h"

namespace tav {
namespace {

using test::concat;
using test::radioFrame;
using test::slice;

// Reaches the stand-in's scripting functions in the very instance the bridge loads.
class FakeLib {
public:
    // Loads the library by the path the bridge is given later, so the script set here and the
    // calls made there meet in one loaded copy. Every symbol is resolved before reset() clears the
    // script; a missing library or symbol throws, so no test runs with a null function pointer.
    FakeLib() {
        std::string why;
        lib_ = platform::loadLibrary(FAKE_FT4222_PATH, why);
        if (!lib_) throw std::runtime_error("fake library: " + why);
        reset = fn<void (*)()>("fake_reset");
        queueRead = fn<void (*)(const unsigned char*, unsigned, unsigned)>("fake_queue_read");
        setOpen = fn<void (*)(unsigned, int, unsigned)>("fake_set_open");
        takeCalls = fn<int (*)(char*, int)>("fake_take_calls");
        readsLeft = fn<int (*)()>("fake_reads_left");
        reset();
    }

    // Queues `stream` as reads of `chunk` bytes.
    void feed(const Bytes& stream, std::size_t chunk = 4096) {
        // The last read takes what is left: 4100 bytes go out as reads of 4096 and 4. An empty
        // stream queues nothing.
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            std::size_t n = std::min(chunk, stream.size() - at);
            queueRead(stream.data() + at, static_cast<unsigned>(n), 0);
        }
    }
    // The third argument is the status the read reports; a nonzero one is a failure, which makes
    // the bridge close.
    void failRead() { queueRead(nullptr, 0, 4); }
    // Takes the log rather than peeking at it, so each call returns just what the bridge did since
    // the one before. Tests also call it to discard set-up calls they don't want to compare.
    std::string calls() {
        std::string out(1 << 16, '\0');
        int n = takeCalls(out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    void (*reset)();
    void (*queueRead)(const unsigned char*, unsigned, unsigned);
    void (*setOpen)(unsigned status, int nullHandle, unsigned init);
    int (*takeCalls)(char*, int);
    int (*readsLeft)();

private:
    // Needs lib_ to be loaded already. The pointers it returns lead into that library, so lib_ is
    // held for as long as they are.
    template <class F>
    F fn(const char* name) {
        auto f = reinterpret_cast<F>(lib_->symbol(name));
        if (!f) throw std::runtime_error(name);
        return f;
    }
    std::unique_ptr<platform::DynLib> lib_;
};

// The whole opening sequence, in order and with exact arguments. Tests compare it as text, so an
// added, dropped or swapped call in the bridge fails them.
const std::string kOpenCalls =
    "FT_OpenEx(FT4222 A,2)\n"
    "FT_SetTimeouts(h,100,100)\n"
    "FT_SetLatencyTimer(h,2)\n"
    "FT4222_SPIMaster_Init(h,1,6,1,0,1)\n"
    "FT4222_SetClock(h,1)\n";
// A read always asks for 4096 bytes, one whole radio frame, however few the queue then delivers.
const std::string kRead = "FT4222_SPIMaster_SingleRead(h,4096,0)\n";
// The SPI side is shut down first because it still needs the handle that FT_Close gives up.
const std::string kClose = "FT4222_UnInitialize(h)\nFT_Close(h)\n";

std::string reads(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kRead;
    return s;
}

// Member order matters: fake_ is built first, so the script is clear before the bridge exists, and
// destroyed last, so the library is still held while bridge_ goes away. Constructing the bridge
// opens nothing; the first frame() does.
class Ft4222Test : public ::testing::Test {
protected:
    Ft4222Test() : bridge_("/nonexistent-folder") { bridge_.setLibraryPath(FAKE_FT4222_PATH); }
    FakeLib fake_;
    Ft4222 bridge_;
};

TEST_F(Ft4222Test, OpensAsSpiMasterWithTheVendorsArguments) {
    fake_.feed(radioFrame({.vfo = 7'074'000}));
    auto f = bridge_.frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(test::frameVfo(*f), 7'074'000u);
    EXPECT_EQ(fake_.calls(), kOpenCalls + kRead);

    // Already open: straight to reading.
    fake_.feed(radioFrame());
    ASSERT_TRUE(bridge_.frame());
    EXPECT_EQ(fake_.calls(), kRead);
}

// Whatever step refuses, the bridge must stop there, release what it had opened and start from the
// beginning on the next call. When the SPI set-up is refused the log ends with FT_Close alone:
// nothing was initialised, so there is nothing to uninitialise.
TEST_F(Ft4222Test, RefusedOpeningGivesNothingAndIsRetried) {
    struct Case {
        const char* what;
        unsigned openStatus;
        int nullHandle;
        unsigned initStatus;
        std::string calls;
        std::string fault;  // what the page is told
    } cases[] = {
        {"device absent", 2, 0, 0, "FT_OpenEx(FT4222 A,2)\n", ""},
        // How D2XX on Linux reports a device this user may not open.
        {"device not opened", 3, 0, 0, "FT_OpenEx(FT4222 A,2)\n", HwFault::kBridgeDenied},
        {"null handle", 0, 1, 0, "FT_OpenEx(FT4222 A,2)\n", ""},
        {"SPI set-up refused", 0, 0, 1000,
         "FT_OpenEx(FT4222 A,2)\nFT_SetTimeouts(h,100,100)\nFT_SetLatencyTimer(h,2)\n"
         "FT4222_SPIMaster_Init(h,1,6,1,0,1)\nFT_Close(h)\n",
         ""},
    };
    for (auto& c : cases) {
        // A new bridge per case, so neither a handle nor a fault carries over from the case
        // before.
        Ft4222 b("/nonexistent-folder");
        b.setLibraryPath(FAKE_FT4222_PATH);
        fake_.reset();
        fake_.setOpen(c.openStatus, c.nullHandle, c.initStatus);
        fake_.feed(radioFrame());
        EXPECT_FALSE(b.frame()) << c.what;
        EXPECT_EQ(fake_.calls(), c.calls) << c.what;
        EXPECT_EQ(b.fault().code, c.fault) << c.what;
        // Only the opening is changed. The frame queued above is still waiting, since the refused
        // attempt never got as far as a read, and the retry must deliver it.
        fake_.setOpen(0, 0, 0);
        EXPECT_TRUE(b.frame()) << c.what;
        EXPECT_EQ(fake_.calls(), kOpenCalls + kRead) << c.what;
        // A successful frame also clears the fault, so the page doesn't go on showing an old one.
        EXPECT_EQ(b.fault(), HwFault{}) << c.what;
    }
}

// The stream is 1500 + 4096 + 4096 + 100 = 9792 bytes, read as 4096, 4096 and 1600. The first read
// ends 2596 bytes into b, so a second is needed to complete it. That leaves 2596 bytes of c, and
// 1600 more make 4196: c is whole after a single read.
TEST_F(Ft4222Test, StreamStartingMidFrameYieldsFramesInOrder) {
    Bytes a = radioFrame({.vfo = 1}), b = radioFrame({.vfo = 2}), c = radioFrame({.vfo = 3});
    // Starts 1500 bytes before a's end; each read then straddles two frames.
    fake_.feed(concat({slice(a, kRadioFrameSize - 1500, 1500), b, c, slice(a, 0, 100)}));

    auto f1 = bridge_.frame();
    ASSERT_TRUE(f1);
    EXPECT_EQ(test::frameVfo(*f1), 2u);
    EXPECT_EQ(fake_.calls(), kOpenCalls + reads(2));
    auto f2 = bridge_.frame();
    ASSERT_TRUE(f2);
    EXPECT_EQ(test::frameVfo(*f2), 3u);
    EXPECT_EQ(fake_.calls(), reads(1));
}

// After two reads the bridge holds 4100 bytes: it returns a and must keep 4. The third read adds
// 4092, which makes exactly b. Comparing whole frames shows that no byte is lost or doubled at the
// seams.
TEST_F(Ft4222Test, ReadHoldingTheEndOfOneFrameAndTheStartOfTheNext) {
    Bytes a = radioFrame({.vfo = 1}), b = radioFrame({.vfo = 2});
    Bytes stream = concat({a, b});
    fake_.queueRead(stream.data(), 4, 0);            // a's first 4 bytes
    fake_.queueRead(stream.data() + 4, 4096, 0);     // the rest of a and 4 bytes of b
    fake_.queueRead(stream.data() + 4100, 4092, 0);  // the rest of b
    auto f1 = bridge_.frame();
    auto f2 = bridge_.frame();
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(*f1, a);
    EXPECT_EQ(*f2, b);
    EXPECT_EQ(fake_.readsLeft(), 0);
}

// One frame() call makes at most six reads, so a slow stream can't hold the caller for long. Here
// they bring 3600 bytes; giving up neither closes the bridge nor drops them, and the 496 queued
// afterwards complete the 4096.
TEST_F(Ft4222Test, SixReadsWithoutAFrameGiveNothingAndKeepTheBytes) {
    Bytes a = radioFrame({.vfo = 5});
    // Six short reads, all of them pieces of one frame.
    for (int i = 0; i < 6; ++i) fake_.queueRead(a.data() + i * 600, 600, 0);
    EXPECT_FALSE(bridge_.frame());
    EXPECT_EQ(fake_.calls(), kOpenCalls + reads(6));
    fake_.queueRead(a.data() + 3600, 496, 0);
    auto f = bridge_.frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, a);
}

// Five calls of six reads use up all 30 junk blocks, 122,880 bytes in total. The frame that
// follows must still come out whole, with the junk before it thrown away.
TEST_F(Ft4222Test, StreamWithoutTrailersIsCappedAndRecovers) {
    for (int i = 0; i < 30; ++i) fake_.feed(Bytes(4096, 0xFF));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(bridge_.frame());
    Bytes a = radioFrame({.vfo = 9});
    fake_.feed(a);
    auto f = bridge_.frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, a);
}

// A failed read ends the call at once, without using up the six reads. If the 2000 old bytes were
// kept, the 2096 that follow would complete a and it would be returned. With an empty stream a's
// trailer comes too early to close a frame, so b is the first one out.
TEST_F(Ft4222Test, FailedReadClosesAndTheNextCallReopensWithAnEmptyStream) {
    Bytes a = radioFrame({.vfo = 1}), b = radioFrame({.vfo = 2});
    fake_.queueRead(a.data(), 2000, 0);
    fake_.failRead();
    EXPECT_FALSE(bridge_.frame());
    EXPECT_EQ(fake_.calls(), kOpenCalls + reads(2) + kClose);
    // The 2000 bytes read before the failure are not glued to what follows.
    fake_.feed(concat({slice(a, 2000, kRadioFrameSize - 2000), b}));
    auto f = bridge_.frame();
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, b);
    // Only the opening is compared here; how many reads follow it is left open.
    EXPECT_EQ(fake_.calls().substr(0, kOpenCalls.size()), kOpenCalls);
}

TEST_F(Ft4222Test, ResetClosesOnceAndTheNextReadReopens) {
    fake_.feed(radioFrame());
    ASSERT_TRUE(bridge_.frame());
    // Empties the log, so that the comparison below sees the closing calls alone.
    fake_.calls();
    bridge_.hwReset();
    bridge_.hwReset();  // already closed: nothing more
    EXPECT_EQ(fake_.calls(), kClose);
    fake_.feed(radioFrame());
    EXPECT_TRUE(bridge_.frame());
    EXPECT_EQ(fake_.calls(), kOpenCalls + kRead);
}

// Runs the whole path from queued bytes to the page's frame. In family 2 the window starts at
// fixedLow and not around the VFO, so 14.0 MHz plus 200 kHz gives 14.2 MHz, and a VFO of 14.25 MHz
// outside it is passed on as it is. The mode is the high nibble of 0x9C, and a radio byte of 0
// becomes level 255.
TEST_F(Ft4222Test, ReadHWFrameBuildsTheScopeFrame) {
    fake_.feed(radioFrame({.vfo = 14'250'000,
                           .spanByte = 7,
                           .family = 2,
                           .modeByte = 0x9C,
                           .fixedLow = 14'000'000,
                           .fill = 0}));
    auto f = bridge_.readHWFrame();
    ASSERT_TRUE(f);
    ScopeHeader h;
    ASSERT_TRUE(readScopeHeader(*f, h));
    EXPECT_EQ(h.family, 2);
    EXPECT_EQ(h.low, 14'000'000u);
    EXPECT_EQ(h.high, 14'200'000u);
    EXPECT_EQ(h.vfo, 14'250'000u);
    EXPECT_EQ(h.modeCode, '9');
    EXPECT_EQ(levels(*f)[0], 255);
    EXPECT_FALSE(bridge_.readHWFrame());  // nothing more queued
}

// Relies on a machine whose own library search finds no libft4222.so. The queued frame stays
// untouched while nothing loads, and is delivered once a working path is set: the earlier failure
// must not be remembered as final.
TEST(Ft4222Library, MissingLibraryGivesNothingUntilAPathWorks) {
    FakeLib fake;
    Ft4222 bridge("/nonexistent-folder");
    bridge.setLibraryPath("/nowhere/libft4222.so");
    fake.feed(radioFrame());
    EXPECT_FALSE(bridge.frame());
    EXPECT_EQ(fake.calls(), "");
    // The page lists every place looked in: the operator's path, the program's folder, the
    // system's search.
    const HwFault f = bridge.fault();
    EXPECT_EQ(f.code, HwFault::kNoLibrary);
    EXPECT_EQ(f.searched,
              (std::vector<std::string>{"/nowhere/libft4222.so", "/nonexistent-folder/libft4222.so",
                                        "libft4222.so"}));
    EXPECT_NE(f.detail.find("/nowhere/libft4222.so"), std::string::npos);
    bridge.setLibraryPath(FAKE_FT4222_PATH);
    EXPECT_TRUE(bridge.frame());
    EXPECT_EQ(bridge.fault(), HwFault{});
}

// The platform is a parameter, so both lists are checked on any machine. The lists are compared
// whole: an extra place or a changed order fails. A configured path goes ahead of the program's
// folder, which goes ahead of the system's search, and it leaves the D2XX list unchanged.
TEST(Ft4222Library, SearchOrderPutsTheOperatorFirstAndNeverTheTempFolder) {
    struct Case {
        const char* what;
        std::string configured;
        bool windows;
        std::vector<std::string> ft4222, d2xx;
    } cases[] = {
        {"windows, configured",
         "D:\\ftdi\\LibFT4222-64.dll",
         true,
         {"D:\\ftdi\\LibFT4222-64.dll", "C:/prog/LibFT4222-64.dll", "C:/prog/LibFT4222.dll",
          "LibFT4222-64.dll", "LibFT4222.dll"},
         {"C:/prog/ftd2xx.dll", "ftd2xx.dll"}},
        {"windows, automatic",
         "",
         true,
         {"C:/prog/LibFT4222-64.dll", "C:/prog/LibFT4222.dll", "LibFT4222-64.dll", "LibFT4222.dll"},
         {"C:/prog/ftd2xx.dll", "ftd2xx.dll"}},
        {"linux, configured",
         "/opt/ftdi/libft4222.so",
         false,
         {"/opt/ftdi/libft4222.so", "C:/prog/libft4222.so", "libft4222.so"},
         {}},
        {"linux, automatic", "", false, {"C:/prog/libft4222.so", "libft4222.so"}, {}},
    };
    for (auto& c : cases) {
        FtLibraryPlan p = ftLibraryPlan(c.configured, "C:/prog", c.windows);
        EXPECT_EQ(p.ft4222, c.ft4222) << c.what;
        EXPECT_EQ(p.d2xx, c.d2xx) << c.what;
    }
}

}  // namespace
}  // namespace tav

// The serial port over a pseudo-terminal whose near end stands in for the radio.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/posix/serial_open_error.h"
#include "platform/pty.h"
#include "platform/serial.h"

using namespace std::chrono_literals;
using tav::ByteStream;
using tav::platform::PseudoTerminal;

namespace {

struct Link {
    PseudoTerminal pty;
    std::unique_ptr<ByteStream> port;
};

Link openLink(int baud = 38400) {
    Link l;
    std::string err;
    EXPECT_TRUE(tav::platform::openPseudoTerminal(l.pty, err)) << err;
    l.port = tav::platform::openSerial(l.pty.farName, baud, true, true, err);
    EXPECT_TRUE(l.port) << err;
    return l;
}

// Reads until `want` bytes came or `limit` passed; stops at the first failure.
std::string readFor(ByteStream& s, size_t want, std::chrono::milliseconds limit = 2000ms) {
    std::string got;
    auto end = std::chrono::steady_clock::now() + limit;
    char buf[256];
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        auto r = s.read(buf, sizeof buf);
        if (r.failed()) break;
        got.append(buf, r.n);
    }
    return got;
}

}  // namespace

TEST(SerialPort, BytesCrossBothWaysUnchanged) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    // Raw mode: CR, LF, ^C, ^S, DEL and 8-bit bytes must pass untranslated and unechoed.
    const std::string cmd = std::string("FA014074000;\r\n\x03\x13\x7f\xff", 18);
    EXPECT_EQ(l.port->write(cmd), "");
    EXPECT_EQ(readFor(*l.pty.master, cmd.size()), cmd);

    const std::string reply = std::string("ID0650;\r\n\x11\x00", 11);
    EXPECT_EQ(l.pty.master->write(reply), "");
    EXPECT_EQ(readFor(*l.port, reply.size()), reply);
    // Nothing came back on its own (no echo).
    EXPECT_EQ(readFor(*l.pty.master, 1, 300ms), "");
}

TEST(SerialPort, SilentLineReadsZeroBytesWithoutErrorAfterAboutTheTimeout) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    char buf[16];
    auto t0 = std::chrono::steady_clock::now();
    auto r = l.port->read(buf, sizeof buf);
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_FALSE(r.failed()) << r.error;
    EXPECT_EQ(r.n, 0u);
    EXPECT_GE(took, 50ms);
    EXPECT_LT(took, 1500ms);
}

TEST(SerialPort, FarEndHangingUpFailsTheReadPromptly) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    l.pty.master->close();
    char buf[16];
    auto t0 = std::chrono::steady_clock::now();
    int failures = 0;
    for (int i = 0; i < 5; ++i) failures += l.port->read(buf, sizeof buf).failed();
    EXPECT_EQ(failures, 5);
    // Five reads that each waited out the time-out would take ~500 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);
}

TEST(SerialPort, CloseReleasesABlockedReaderAndLaterCallsFail) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    auto reader = std::async(std::launch::async, [&] {
        char buf[16];
        for (;;) {
            auto r = l.port->read(buf, sizeof buf);
            ++reads;
            if (r.failed()) return r.error;
            if (stop) return std::string("stopped without failure");
        }
    });
    // Writers in flight while closing must neither crash nor hang.
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&] {
            while (!stop) (void)l.port->write("IF;");
        });
    std::this_thread::sleep_for(150ms);
    l.port->close();
    ASSERT_EQ(reader.wait_for(2s), std::future_status::ready);
    stop = true;
    for (auto& t : writers) t.join();
    EXPECT_NE(reader.get(), "");
    char buf[4];
    EXPECT_TRUE(l.port->read(buf, sizeof buf).failed());
    EXPECT_NE(l.port->write("TX0;"), "");
    l.port->close();  // idempotent
}

TEST(SerialPort, WritesFromSeveralThreadsArriveWhole) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    constexpr int kThreads = 4, kEach = 50;
    // Commands longer than one pipe chunk would show any interleaving.
    std::vector<std::string> cmds;
    for (int t = 0; t < kThreads; ++t) cmds.push_back(std::string(600, char('A' + t)) + ";");
    std::string got;
    std::thread drain([&] { got = readFor(*l.pty.master, kThreads * kEach * 601, 10s); });
    std::vector<std::thread> ws;
    for (int t = 0; t < kThreads; ++t)
        ws.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) EXPECT_EQ(l.port->write(cmds[t]), "");
        });
    for (auto& w : ws) w.join();
    drain.join();
    ASSERT_EQ(got.size(), size_t(kThreads * kEach * 601));
    for (size_t at = 0; at < got.size(); at += 601) {
        std::string piece = got.substr(at, 601);
        EXPECT_EQ(piece, std::string(600, piece[0]) + ";") << "at " << at;
    }
}

TEST(SerialPort, OpenFailuresNameTheReason) {
    struct Case {
        const char* what;
        std::string name;
        int baud;
        std::string error;
    };
    PseudoTerminal pty;
    std::string err;
    ASSERT_TRUE(tav::platform::openPseudoTerminal(pty, err)) << err;
    auto first = tav::platform::openSerial(pty.farName, 38400, false, false, err);
    ASSERT_TRUE(first) << err;
    const Case cases[] = {
        {"missing device", "/dev/ttyTavrinNoSuchPort", 38400, "Serial port not found"},
        {"not a terminal", "/dev/null", 38400, "Invalid serial port"},
        {"unsupported speed", pty.farName, 12345, "Invalid serial port"},
        {"held by another opener", pty.farName, 38400, "Serial port busy"},
        // The tests run as root, which file modes do not stop (a pseudo-terminal chmod 000 still
        // opens). A read-only sysctl entry refuses writing to everyone, root included, with
        // EACCES: the real open() path of a port the user may not use.
        {"not allowed to open", "/proc/sys/kernel/osrelease", 38400,
         tav::platform::kSerialAccessDenied},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = tav::platform::openSerial(c.name, c.baud, false, false, error);
        EXPECT_FALSE(s) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // Once the first holder lets go, the port opens again.
    first->close();
    first.reset();
    auto again = tav::platform::openSerial(pty.farName, 0, false, false, err);
    EXPECT_TRUE(again) << err;
}

TEST(SerialPort, OpenErrorTextByErrno) {
    struct Case {
        int err;
        std::string text;
    };
    const Case cases[] = {
        {ENOENT, "Serial port not found"},
        {ENODEV, "Serial port not found"},
        {ENXIO, "Serial port not found"},
        {ENOTDIR, "Serial port not found"},
        {EBUSY, "Serial port busy"},
        {EWOULDBLOCK, "Serial port busy"},  // the lock held by another program
        {EACCES, tav::platform::kSerialAccessDenied},
        {EPERM, tav::platform::kSerialAccessDenied},
        {EIO, std::strerror(EIO)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tav::platform::openErrorText(c.err), c.text) << "errno " << c.err;
    EXPECT_EQ(std::string(tav::platform::kSerialAccessDenied),
              "Serial port access denied: add your user to the dialout group (sudo adduser $USER "
              "dialout), then log out and back in");
}

TEST(SerialPort, NearEndGetsTheLastCommandThenSeesTheHangUp) {
    Link l = openLink();
    ASSERT_TRUE(l.port);
    ASSERT_EQ(l.port->write("TX0;"), "");
    l.port->close();
    l.port.reset();
    EXPECT_EQ(readFor(*l.pty.master, 4), "TX0;");
    char buf[8];
    EXPECT_TRUE(l.pty.master->read(buf, sizeof buf).failed());
    // The radio side stays usable for the next connection.
    std::string err;
    auto again = tav::platform::openSerial(l.pty.farName, 38400, false, false, err);
    ASSERT_TRUE(again) << err;
    ASSERT_EQ(l.pty.master->write("ID0650;"), "");
    EXPECT_EQ(readFor(*again, 7), "ID0650;");
}

TEST(SerialPort, ListedPortsAreDevicePaths) {
    std::vector<std::string> names = tav::platform::listSerialPortNames();
    for (const auto& p : tav::platform::listSerialPorts()) names.push_back(p.name);
    for (const auto& n : names) {
        EXPECT_EQ(n.rfind("/dev/", 0), 0u) << n;
        EXPECT_TRUE(std::filesystem::exists(n)) << n;
    }
}

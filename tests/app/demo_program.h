#pragma once
// The built program in demonstration on a configuration folder of its own, one page connected:
// what the tests of station programs against the real process start from.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "app_fixture.h"
#include "cat/state.h"
#include "running_program.h"
#include "support/eventually.h"
#include "ws_test_client.h"

namespace tav::test {

// A loopback port free a moment ago.
inline int freeTcpPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
    return a.local_endpoint().port();
}

class DemoProgram {
public:
    // The configuration folder is made at once, so tests can name paths inside it.
    explicit DemoProgram(const std::string& tag) : home_(freshDir(tag)) {}
    ~DemoProgram() {
        quit();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    // Writes `config`, starts the program, waits until the page's record `record` ("rigctl",
    // "flrig", "vcat") reads `ready` (in "hello", or broadcast when the page came first), starts
    // the demonstration and waits until the state holds `keys`. Call inside
    // ASSERT_NO_FATAL_FAILURE.
    void start(const Json& config, const std::string& record, const Json& ready,
               const std::vector<std::string>& keys) {
        using namespace std::chrono_literals;
        std::filesystem::create_directories(home_ / "Tavrin710");
        std::ofstream(home_ / "Tavrin710" / "config.json") << config.dump(2);
        prog_ = std::make_unique<RunningProgram>(TAV_PROGRAM, home_);
        ASSERT_TRUE(prog_->started());
        webPort_ = prog_->waitPort();
        ASSERT_NE(webPort_, 0);
        page_ = std::make_unique<WsTestClient>(webPort_, prog_->pageKey());
        ASSERT_TRUE(page_->waitFor(
            [&](const Json& m) {
                const std::string t = m.value("t", "");
                return (t == "hello" && m[record] == ready) || (t == record && m["d"] == ready);
            },
            10s));
        page_->send(Json{{"t", "demo"}});
        ASSERT_TRUE(page_->waitType("conn", 10s, 0,
                                    [](const Json& m) { return m["d"].value("demo", false); }));
        ASSERT_TRUE(eventually([&] {
            const StateMap st = state();
            for (const auto& k : keys)
                if (!st.count(k)) return false;
            return true;
        }));
    }

    // Asks the program to quit and waits for it to end. Idempotent.
    void quit() {
        using namespace std::chrono_literals;
        if (page_) page_->send(Json{{"t", "quit"}});
        page_.reset();
        if (prog_ && prog_->started()) {
            EXPECT_TRUE(prog_->process().waitExit(20s));
        }
        prog_.reset();
    }

    // The state as a page sees it on connecting (the "hello" of a fresh connection).
    StateMap state() {
        using namespace std::chrono_literals;
        WsTestClient peek(webPort_, prog_->pageKey());
        auto hello = peek.waitType("hello", 5s);
        StateMap st;
        if (hello)
            for (auto& [k, v] : (*hello)["state"].items()) st[k] = v;
        return st;
    }

    WsTestClient& page() { return *page_; }
    RunningProgram& program() { return *prog_; }
    const std::filesystem::path& home() const { return home_; }
    uint16_t webPort() const { return webPort_; }

private:
    const std::filesystem::path home_;
    uint16_t webPort_ = 0;
    std::unique_ptr<RunningProgram> prog_;
    std::unique_ptr<WsTestClient> page_;
};

}  // namespace tav::test

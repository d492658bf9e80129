// The scope through the application: page commands in, frames and status out over "/ws".
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/app.h"
#include "scope/scope_frame.h"
#include "support/eventually.h"
#include "ws_frame_client.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::eventually;
using test::WsFrameClient;

class ScopePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reading in the name gives each run its own folder, so settings saved by an
        // earlier run don't leak in.
        dir_ = std::filesystem::temp_directory_path() /
               ("tav-scope-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
        app_ = std::make_unique<App>(dir_.string());
        // The scope is created before the server listens, so it exists by the time a page can send
        // a command. The page comes last because it needs the port and the key.
        app_->scope().createScope();
        std::string error;
        ASSERT_TRUE(app_->listen(error)) << error;
        page_ = std::make_unique<WsFrameClient>(app_->port(), app_->pageKey());
        ASSERT_TRUE(page_->ok());
    }
    // Goes in the reverse order of SetUp: the page disconnects, the application ends, and only
    // then is its folder deleted. The error code keeps a failed deletion from throwing.
    void TearDown() override {
        page_.reset();
        app_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    std::unique_ptr<App> app_;
    std::unique_ptr<WsFrameClient> page_;
};

TEST_F(ScopePageTest, StartStreamsDemoFramesSpanFollowsStopEnds) {
    EXPECT_EQ(app_->scope().scopeStatus(), (Json{{"state", "idle"}}));
    page_->send({{"t", "scope"}, {"a", "start"}});
    ASSERT_TRUE(eventually([&] { return page_->frameCount() >= 3; }));
    EXPECT_EQ(app_->scope().scopeStatus(), (Json{{"state", "running"}}));
    ASSERT_FALSE(page_->scopestats().empty());
    EXPECT_EQ(page_->scopestats().front(), (Json{{"state", "running"}}));

    // No radio, no demo: synthetic frames around 7.074 MHz, 100 kHz wide.
    auto f = page_->frames().back().bytes;
    Bytes b(f.begin(), f.end());
    ScopeHeader h;
    ASSERT_TRUE(readScopeHeader(b, h));
    EXPECT_EQ(h.vfo, 7'074'000u);
    EXPECT_EQ(h.spanIdx, 6);

    // 42 is beyond the last span and is brought down to index 9, 1 MHz wide, so the low edge is
    // 7,074,000 - 500,000 = 6,574,000. Frames with the old span may still arrive, hence the
    // polling.
    page_->send({{"t", "set"}, {"k", "scopeSpan"}, {"v", 42}});
    ASSERT_TRUE(eventually([&] {
        auto fr = page_->frames().back().bytes;
        Bytes bb(fr.begin(), fr.end());
        ScopeHeader hh;
        return readScopeHeader(bb, hh) && hh.spanIdx == 9 && hh.low == 6'574'000u;
    }));

    page_->send({{"t", "scope"}, {"a", "stop"}});
    ASSERT_TRUE(eventually([&] {
        auto st = page_->scopestats();
        return !st.empty() && st.back() == Json{{"state", "idle"}};
    }));
    EXPECT_EQ(app_->scope().scopeStatus(), (Json{{"state", "idle"}}));
    std::size_t n = page_->frameCount();
    std::this_thread::sleep_for(300ms);
    // One more frame is allowed, as it may already have been on its way when the idle status
    // arrived.
    EXPECT_LE(page_->frameCount(), n + 1);
}

}  // namespace
}  // namespace tav

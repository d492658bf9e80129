#pragma once
// The App in-process on 127.0.0.1:0 with a configuration folder of its own, and pages to talk
// to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app.h"
#include "app/link_worker.h"
#include "ws_test_client.h"

namespace tav::test {

using namespace std::chrono_literals;

inline std::filesystem::path freshDir(const std::string& tag) {
    static std::atomic<int> n{0};
    auto dir =
        std::filesystem::temp_directory_path() /
        ("tav-" + tag + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
         std::to_string(n++));
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace tav::test

namespace tav {
// What only tests reach inside the App's parts.
struct AppTestAccess {
    // Waits until the link thread has nothing running or waiting, including operations that
    // pages' messages post meanwhile.
    static void drainLinks(App& app) {
        RadioLink& link = app.link();
        std::shared_ptr<LinkWorker> w;
        {
            std::lock_guard lk(link.mu_);
            w = link.linkWorker_;
        }
        if (w) w->drain();
    }
};
}  // namespace tav

namespace tav::test {

inline void drainLinks(App& app) {
    AppTestAccess::drainLinks(app);
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshDir("app");
        app_ = std::make_unique<App>(dir_.string());
        std::string error;
        ASSERT_TRUE(app_->listen(error)) << error;
    }
    void TearDown() override {
        pages_.clear();
        app_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A new page, past its "hello".
    WsTestClient& page() {
        pages_.push_back(std::make_unique<WsTestClient>(app_->port(), app_->pageKey()));
        WsTestClient& p = *pages_.back();
        EXPECT_TRUE(p.ok());
        EXPECT_TRUE(p.waitType("hello", 3s).has_value());
        return p;
    }
    nlohmann::json configFile() {
        return nlohmann::json::parse(readText(dir_ / "config.json"), nullptr, false);
    }

    std::filesystem::path dir_;
    std::unique_ptr<App> app_;
    std::vector<std::unique_ptr<WsTestClient>> pages_;
};

}  // namespace tav::test

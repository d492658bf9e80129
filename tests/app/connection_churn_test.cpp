// Connect, demonstration and disconnect requested over and over, as fast as pages can send
// them: every engine started on the way must end closed, every port released, and the link
// thread must still answer afterwards.
#include <future>

#include "bench_app_fixture.h"

#include "cat/engine.h"

namespace tav::test {
namespace {

using Json = nlohmann::json;

class ConnectionChurn : public BenchAppFixture {};

TEST_F(ConnectionChurn, RapidCyclesLeaveNothingRunning) {
    constexpr int kCycles = 200;
    WsTestClient& sender = page();
    WsTestClient& watcher = page();  // only receives: every status change is broadcast to it
    std::vector<std::weak_ptr<Engine>> seen;
    for (int i = 0; i < kCycles; ++i) {
        sender.send(R"({"t":"connect","port":"COM7"})");
        if (auto e = app_->link().engine()) seen.push_back(e);
        sender.send(R"({"t":"demo"})");
        // Settings on whatever engine is current meanwhile, from the other page too.
        watcher.send(R"({"t":"set","k":"freqA","v":7074000})");
        sender.send(R"({"t":"disconnect"})");
        if (auto e = app_->link().engine()) seen.push_back(e);
    }
    // A hang in a link operation would stop here instead of failing: bound the wait.
    auto drained = std::async(std::launch::async, [this] { drainLinks(*app_); });
    ASSERT_EQ(drained.wait_for(300s), std::future_status::ready) << "link operations hang";

    EXPECT_EQ(app_->link().engine(), nullptr);
    EXPECT_EQ(bench_.stillOpen(), 0);
    EXPECT_EQ(bench_.openedSoFar().size(), static_cast<size_t>(kCycles));
    for (const auto& w : seen) EXPECT_TRUE(w.expired()) << "an engine outlived its link";

    // Both pages are still served, and the last word on the link is "not connected".
    for (WsTestClient* p : {&sender, &watcher}) {
        ASSERT_TRUE(p->open());
        size_t mark = p->count();
        p->send(R"({"t":"ports"})");
        EXPECT_TRUE(p->waitType("ports", 5s, mark));
    }
    // The "ports" answers came after every broadcast of the link operations.
    std::optional<Json> lastConn;
    for (const Json& m : watcher.since(0))
        if (m.value("t", "") == "conn") lastConn = m;
    ASSERT_TRUE(lastConn);
    EXPECT_EQ((*lastConn)["d"]["connected"], false);
}

}  // namespace
}  // namespace tav::test

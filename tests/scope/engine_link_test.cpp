// What the scope reads of the current engine through the application's provider.
#include <gtest/gtest.h>

#include "cat/engine.h"
#include "scope/scope.h"

namespace tav {
namespace {

// A port that never answers; the engine is not started, so nothing reads or writes it.
class SilentPort final : public ByteStream {
public:
    ReadResult read(char*, size_t) override { return {}; }
    std::string write(std::string_view) override { return {}; }
    void close() override {}
};

TEST(BindEngine, FollowsWhicheverEngineIsCurrent) {
    std::shared_ptr<Engine> current;
    ScopeHost h;
    bindEngine(h, [&] { return current; });

    EXPECT_TRUE(h.demo());  // no engine: synthetic spectrum
    EXPECT_FALSE(h.txOn());
    EXPECT_FALSE(h.snapshot().has_value());

    current =
        std::make_shared<Engine>(std::make_unique<SilentPort>(), "/dev/ttyUSB0", 38400, false);
    EXPECT_FALSE(h.demo());
    EXPECT_FALSE(h.txOn());
    EXPECT_TRUE(h.snapshot().has_value());

    current = std::make_shared<Engine>(std::make_unique<SilentPort>(), "démo", 38400, true);
    EXPECT_TRUE(h.demo());
}

}  // namespace
}  // namespace tav

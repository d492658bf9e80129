/*
 * Loads the fixture library by path, calls a function in it, and checks that a missing function
 * gives null and a missing file gives a message naming it.
 */
#include <gtest/gtest.h>

#include "platform/dynlib.h"

using tav::platform::loadLibrary;

TEST(DynLib, LoadsByPathAndCallsAFunction) {
    std::string err;
    auto lib = loadLibrary(TAV_FIXTURE_LIB, err);
    ASSERT_TRUE(lib) << err;
    auto add = reinterpret_cast<int (*)(int, int)>(lib->symbol("tav_fixture_add"));
    ASSERT_NE(add, nullptr);
    // 2 + 3 + 1000: the extra thousand shows that the fixture's code ran.
    EXPECT_EQ(add(2, 3), 1005);
    EXPECT_EQ(lib->symbol("tav_fixture_missing"), nullptr);
}

TEST(DynLib, MissingFileGivesTheSystemMessage) {
    for (const char* name : {"/nonexistent/libtavrin-none.so", "libtavrin-none.so"}) {
        std::string err;
        EXPECT_FALSE(loadLibrary(name, err)) << name;
        EXPECT_NE(err.find("libtavrin-none.so"), std::string::npos) << err;
    }
}

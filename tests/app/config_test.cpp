// config.json: loading rules, the written form, the page's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/config.h"
#include "app_fixture.h"

namespace tav {
namespace {

using test::freshDir;
using test::readText;

// Checks how config.json becomes a Config and how a Config becomes config.json. The load cases put
// text in a fresh folder, build an App on it and look at the Config its settings hold. The save
// cases compare the file with encodeConfig, also while several threads save at once. The last
// cases cover the JSON taken from the page and the JSON given back to it. Loading is stricter than
// applying: a fraction in the file leaves the default, while applyConfig cuts it to an integer.
void writeText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // none: no config.json at all
    std::function<void(const Config&)> check;
};

TEST(ConfigLoad, FileContentsGiveTheConfigurationInForce) {
    const std::vector<LoadCase> cases = {
        {"missing file", std::nullopt,
         [](const Config& c) {
             EXPECT_EQ(c.port, "");
             EXPECT_EQ(c.baud, 38400);
             EXPECT_TRUE(c.autoConnect);
             EXPECT_EQ(c.txTimeout, 180);
             EXPECT_FALSE(c.rts);
             EXPECT_FALSE(c.dtr);
             // An absent rigctlOn stays empty rather than false, so a stored false remains
             // distinct from no choice at all, which configForJS shows as true.
             EXPECT_FALSE(c.rigctlOn.has_value());
             EXPECT_FALSE(c.flrigOn);
             // 0 stands for no port chosen: encodeConfig leaves the key out of the default record
             // and configForJS shows 12345 in its place.
             EXPECT_EQ(c.flrigPort, 0);
             EXPECT_FALSE(c.vcatOn);
             EXPECT_EQ(c.vcatPort, "");
             // Empty means the key was absent. A null in the file is kept as the text null, so the
             // two cases stay apart.
             EXPECT_EQ(c.ui, "");
             EXPECT_EQ(c.memories, "");
         }},
        {"baud 0 becomes 38400", R"({"port":"COM5","baud":0})",
         [](const Config& c) {
             EXPECT_EQ(c.port, "COM5");
             EXPECT_EQ(c.baud, 38400);
         }},
        {"rigctlOn false kept", R"({"rigctlOn":false,"rigctlPort":4600})",
         [](const Config& c) {
             ASSERT_TRUE(c.rigctlOn.has_value());
             EXPECT_FALSE(*c.rigctlOn);
             EXPECT_EQ(c.rigctlPort, 4600);
         }},
        {"flrig on, its port", R"({"flrigOn":true,"flrigPort":12346})",
         [](const Config& c) {
             EXPECT_TRUE(c.flrigOn);
             EXPECT_EQ(c.flrigPort, 12346);
         }},
        {"virtual port on, at a path of the user's", R"({"vcatOn":true,"vcatPort":"/tmp/rig"})",
         [](const Config& c) {
             EXPECT_TRUE(c.vcatOn);
             EXPECT_EQ(c.vcatPort, "/tmp/rig");
         }},
        {"wrong types keep their defaults, others taken",
         R"({"port":5,"baud":"9600","rts":"yes","dtr":true,"txTimeout":60,"autoConnect":1,
             "rigctlOn":"no","scopeOffset":1.5,"ft4222Lib":"C:\\lib.dll","vcatOn":1,
             "vcatPort":7})",
         [](const Config& c) {
             // The number 5 is not turned into text, nor the text "9600" into a number. Keys are
             // judged one by one, so dtr, txTimeout and ft4222Lib from the same object are still
             // taken.
             EXPECT_EQ(c.port, "");
             EXPECT_EQ(c.baud, 38400);
             EXPECT_FALSE(c.rts);
             EXPECT_TRUE(c.dtr);
             EXPECT_EQ(c.txTimeout, 60);
             EXPECT_TRUE(c.autoConnect);
             EXPECT_FALSE(c.rigctlOn.has_value());
             EXPECT_FALSE(c.vcatOn);
             EXPECT_EQ(c.vcatPort, "");
             EXPECT_EQ(c.scopeOffset, 0);
             EXPECT_EQ(c.ft4222Lib, "C:\\lib.dll");
         }},
        {"integer out of range keeps the default", R"({"baud":99999999999})",
         [](const Config& c) { EXPECT_EQ(c.baud, 38400); }},
        {"invalid JSON changes nothing", R"({"port":"COM5", "baud":)",
         [](const Config& c) {
             // The port can be read before the text breaks off after baud, yet it stays empty: a
             // file that fails to parse is not taken in part.
             EXPECT_EQ(c.port, "");
             EXPECT_EQ(c.baud, 38400);
         }},
        {"JSON that is not an object changes nothing", R"(["COM5", 9600])",
         [](const Config& c) { EXPECT_EQ(c.port, ""); }},
        {"unknown keys ignored, raw values kept",
         R"({"zz":1,"ui":{"b":1,"a":[1,2]},"memories":[]})",
         [](const Config& c) {
             // The key order b, a has to survive. A nlohmann::json object sorts its keys by
             // default, so a trip through one would put a before b.
             EXPECT_EQ(c.ui, R"({"b":1,"a":[1,2]})");
             EXPECT_EQ(c.memories, "[]");
         }},
        {"ui null is stored as null", R"({"ui":null})",
         [](const Config& c) { EXPECT_EQ(c.ui, "null"); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto dir = freshDir("cfg");
        // Written before the App is built, because the configuration is read during construction.
        // A row without text leaves no file at all, which is not the same as an empty one.
        if (tc.file) writeText(dir / "config.json", *tc.file);
        App app(dir.string());
        tc.check(app.settings().config());
        EXPECT_EQ(app.settings().configPath(), (dir / "config.json").string());
        std::filesystem::remove_all(dir);
    }
}

TEST(ConfigSave, DefaultRecordWritesOnlyTheSixKeys) {
    // Six keys are written even at their defaults. The rest, such as an empty rigctlOn, a
    // flrigPort of 0 or an empty ui, are left out. The comparison is on the exact text, so key
    // order, indentation and the lack of a final newline count too.
    EXPECT_EQ(encodeConfig(Config{}),
              "{\n"
              "  \"port\": \"\",\n"
              "  \"baud\": 38400,\n"
              "  \"rts\": false,\n"
              "  \"dtr\": false,\n"
              "  \"autoConnect\": true,\n"
              "  \"txTimeout\": 180\n"
              "}");
}

TEST(ConfigSave, FullRecordInTableOrderWithRawValuesCompact) {
    Config c;
    c.port = "COM7";
    c.baud = 9600;
    c.rts = true;
    c.ft4222Lib = "D:\\ft\\LibFT4222-64.dll";
    c.scopeOffset = -120;
    // False but present, so the key must be written. For flrigOn and vcatOn false is the default,
    // and the encoder leaves it out.
    c.rigctlOn = false;
    c.rigctlPort = 4533;
    c.flrigOn = true;
    c.flrigPort = 12346;
    c.vcatOn = true;
    c.vcatPort = "COM11";
    c.ui = R"({"zoom":2,"skin":"nuit","cols":[1,2]})";
    c.memories = R"([{"f":7074000,"name":"FT8 é"}])";
    EXPECT_EQ(encodeConfig(c),
              "{\n"
              "  \"port\": \"COM7\",\n"
              "  \"baud\": 9600,\n"
              "  \"rts\": true,\n"
              "  \"dtr\": false,\n"
              "  \"autoConnect\": true,\n"
              "  \"txTimeout\": 180,\n"
              "  \"ft4222Lib\": \"D:\\\\ft\\\\LibFT4222-64.dll\",\n"
              "  \"scopeOffset\": -120,\n"
              "  \"rigctlOn\": false,\n"
              "  \"rigctlPort\": 4533,\n"
              "  \"flrigOn\": true,\n"
              "  \"flrigPort\": 12346,\n"
              "  \"vcatOn\": true,\n"
              "  \"vcatPort\": \"COM11\",\n"
              "  \"ui\": {\"zoom\":2,\"skin\":\"nuit\",\"cols\":[1,2]},\n"
              "  \"memories\": [{\"f\":7074000,\"name\":\"FT8 é\"}]\n"
              "}");
    // And back: the raw values come out as the page sent them, key order included.
    Config back;
    ASSERT_TRUE(decodeConfig(encodeConfig(c), back));
    EXPECT_EQ(back.ui, c.ui);
    EXPECT_EQ(back.memories, c.memories);
    EXPECT_EQ(back.rigctlOn, c.rigctlOn);
    EXPECT_TRUE(back.flrigOn);
    EXPECT_EQ(back.flrigPort, 12346);
    EXPECT_EQ(back.vcatOn, true);
    EXPECT_EQ(back.vcatPort, "COM11");
    EXPECT_EQ(back.scopeOffset, -120);
}

TEST(ConfigLoad, IndentedRawValuesOfOlderFilesComeBackCompactInTheirOrder) {
    Config c;
    ASSERT_TRUE(
        decodeConfig("{\n  \"ui\": {\n    \"zoom\": 2,\n    \"cols\": [\n      1\n    ],\n"
                     "    \"a\": null\n  }\n}",
                     c));
    EXPECT_EQ(c.ui, R"({"zoom":2,"cols":[1],"a":null})");
    // Nesting past the bound is refused whole, whatever it holds.
    Config deep;
    // 65 opening and 65 closing brackets are well-formed JSON, so only the depth can cause the
    // refusal. The port comes before the deep value and must still not reach the output record.
    EXPECT_FALSE(decodeConfig(
        R"({"port":"COM9","ui":)" + std::string(65, '[') + std::string(65, ']') + "}", deep));
    EXPECT_EQ(deep.port, "");
}

TEST(ConfigSave, LoadedBaudZeroIsSavedAs38400) {
    const auto dir = freshDir("cfg");
    writeText(dir / "config.json", R"({"baud":0,"port":"COM3"})");
    App app(dir.string());
    app.settings().saveConfig();
    const auto j = nlohmann::json::parse(readText(dir / "config.json"));
    EXPECT_EQ(j["baud"], 38400);
    EXPECT_EQ(j["port"], "COM3");
    std::filesystem::remove_all(dir);
}

// A save killed half-way leaves its temporary file; the next start clears it and reads the
// configuration that was in force.
TEST(ConfigLoad, StartClearsTheTemporaryOfAnInterruptedSave) {
    const auto dir = freshDir("cfg");
    writeText(dir / "config.json", R"({"baud":19200,"port":"COM3"})");
    // Cut off in the middle of a key, with 4800 against the 19200 in force, so reading the wrong
    // file would show in the baud.
    writeText(dir / ".config.json.k3Xq9Z", R"({"baud":4800,"po)");
    writeText(dir / "notes.txt", "mine");
    App app(dir.string());
    EXPECT_EQ(app.settings().config().baud, 19200);
    EXPECT_FALSE(std::filesystem::exists(dir / ".config.json.k3Xq9Z"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
    std::filesystem::remove_all(dir);
}

TEST(ConfigSave, MissingFolderLeavesNothingAndDoesNotThrow) {
    const auto dir = freshDir("cfg");
    App app(dir.string());
    // Removed after the App has started, so that it is the save that meets the missing folder and
    // not the load.
    std::filesystem::remove_all(dir);
    app.settings().saveConfig();  // the folder is gone: the save fails quietly
    EXPECT_FALSE(std::filesystem::exists(dir / "config.json"));
}

TEST(ConfigSave, ConcurrentSavesAlwaysLeaveTheLatestWholeEncoding) {
    const auto dir = freshDir("cfg");
    App app(dir.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&app, t] {
            // Lengths run from 2000 for thread 0 to 2185 for thread 5, with a different letter per
            // thread, so text mixed from two saves could not match. The offset t * 1000 + i
            // belongs to one call alone, 5039 being the last of thread 5, so a file left behind by
            // an older save differs from the configuration too.
            for (int i = 0; i < 40; ++i)
                app.settings().applyConfig(
                    {{"ft4222Lib", std::string(2000 + 37 * t, char('a' + t))},
                     {"scopeOffset", t * 1000 + i}});
        });
    for (auto& th : threads) th.join();
    const std::string text = readText(dir / "config.json");
    EXPECT_EQ(text, encodeConfig(app.settings().config()));
    std::filesystem::remove_all(dir);
}

// A save made while another thread's is under way returns only once the file holds it (the
// program saves just before it exits or hands over to a new version).
TEST(ConfigSave, EachSaveReturnsWithItsChangeInTheFile) {
    const auto dir = freshDir("cfg");
    App app(dir.string());
    // One field per thread, so no other thread changes the value a thread expects to read back,
    // while the four still compete for the same file.
    const std::vector<int Config::*> fields = {&Config::txTimeout, &Config::scopeOffset,
                                               &Config::rigctlPort, &Config::flrigPort};
    std::vector<int> missed(fields.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < fields.size(); ++t)
        threads.emplace_back([&, t] {
            // Starts at 1 because 0 is the default of scopeOffset and flrigPort, and would be read
            // back even from a file without the key.
            for (int i = 1; i <= 40; ++i) {
                app.settings().set(fields[t], i);
                app.settings().saveConfig();
                Config onDisk;
                // A file that does not decode counts as a miss as well. Other threads may be
                // replacing it at this moment, so a reader has to find a whole file whenever it
                // looks.
                if (!decodeConfig(readText(dir / "config.json"), onDisk) || onDisk.*fields[t] != i)
                    ++missed[t];
            }
        });
    for (auto& th : threads) th.join();
    for (size_t t = 0; t < fields.size(); ++t) EXPECT_EQ(missed[t], 0) << "field " << t;
    std::filesystem::remove_all(dir);
}

struct ApplyCase {
    const char* name;
    nlohmann::json data;
    std::function<void(const Config&)> check;
};

TEST(ApplyConfig, TakesOnlyKnownKeysOfTheRightType) {
    const std::vector<ApplyCase> cases = {
        {"every key",
         {{"ft4222Lib", "x.dll"},
          {"scopeOffset", -250.7},
          {"txTimeout", 60.9},
          {"rts", true},
          {"dtr", true},
          {"autoConnect", false},
          {"rigctlOn", false},
          {"rigctlPort", 4600},
          {"flrigOn", false},
          {"flrigPort", 12346}},
         [](const Config& c) {
             EXPECT_EQ(c.ft4222Lib, "x.dll");
             // Cut toward zero: -250.7 gives -250, where rounding down or to the nearest would
             // give -251. In the same way 60.9 gives 60.
             EXPECT_EQ(c.scopeOffset, -250);
             EXPECT_EQ(c.txTimeout, 60);
             EXPECT_TRUE(c.rts);
             EXPECT_TRUE(c.dtr);
             EXPECT_FALSE(c.autoConnect);
             EXPECT_EQ(c.rigctlOn, std::optional<bool>(false));
             EXPECT_EQ(c.rigctlPort, 4600);
             EXPECT_EQ(c.flrigPort, 12346);
         }},
        {"port and baud are not taken here",
         {{"port", "COM9"}, {"baud", 9600}},
         [](const Config& c) {
             // These two change through a connect request, which saves them once the port has
             // opened.
             EXPECT_EQ(c.port, "");
             EXPECT_EQ(c.baud, 38400);
         }},
        {"wrong types ignored",
         {{"txTimeout", "60"}, {"rts", 1}, {"rigctlOn", nullptr}, {"ft4222Lib", 3}},
         [](const Config& c) {
             EXPECT_EQ(c.txTimeout, 180);
             EXPECT_FALSE(c.rts);
             EXPECT_FALSE(c.rigctlOn.has_value());
             EXPECT_EQ(c.ft4222Lib, "");
         }},
        {"huge numbers saturate instead of overflowing",
         {{"rigctlPort", 1e300}, {"scopeOffset", -1e300}},
         [](const Config& c) {
             // Converting 1e300 straight to int is undefined in C++, so the value has to be held
             // to the int range first. The loader differs here: it drops 99999999999 and keeps the
             // default.
             EXPECT_EQ(c.rigctlPort, std::numeric_limits<int>::max());
             EXPECT_EQ(c.scopeOffset, std::numeric_limits<int>::min());
         }},
        {"data that is not an object changes nothing", nlohmann::json::array({1, 2}),
         [](const Config& c) { EXPECT_EQ(encodeConfig(c), encodeConfig(Config{})); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const auto dir = freshDir("apply");
        App app(dir.string());
        app.settings().applyConfig(tc.data);
        tc.check(app.settings().config());
        // Every "config" message saves, whatever it carried.
        EXPECT_EQ(readText(dir / "config.json"), encodeConfig(app.settings().config()));
        std::filesystem::remove_all(dir);
    }
}

TEST(ConfigForJS, ShowsDefaultsForAbsentValues) {
    const auto dir = freshDir("js");
    {
        App app(dir.string());
        const auto j = app.settings().configForJS();
        EXPECT_EQ(j["rigctlOn"], true);
        EXPECT_EQ(j["rigctlPort"], 4532);
        EXPECT_EQ(j["ft4222Lib"], "");
        EXPECT_EQ(j["scopeOffset"], 0);
        EXPECT_EQ(j["baud"], 38400);
        EXPECT_EQ(j["txTimeout"], 180);
        EXPECT_EQ(j["autoConnect"], true);
        EXPECT_EQ(j["flrigOn"], false);
        EXPECT_EQ(j["flrigPort"], 12345);
        EXPECT_EQ(j["configDir"], dir.string());
        EXPECT_EQ(j["vcatOn"], false);
        EXPECT_EQ(j["vcatPort"], "");
        // Counts the keys, so one added to or dropped from what the page receives fails here even
        // if no line above names it.
        EXPECT_EQ(j.size(), 15u);
    }
    // The first App ended with its scope, and the second reads this file as it starts. A stored
    // false must win over the true shown for an absent value.
    writeText(dir / "config.json", R"({"rigctlOn":false,"rigctlPort":4700})");
    {
        App app(dir.string());
        const auto j = app.settings().configForJS();
        EXPECT_EQ(j["rigctlOn"], false);
        EXPECT_EQ(j["rigctlPort"], 4700);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tav

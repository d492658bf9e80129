// config.json as a damaged disk, a careless edit or another program may leave it, and as the
// page's settings make it grow.
#include "blackbox.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "util/strf.h"

namespace tav::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// For example, nested(2) gives "[[1]]".
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The files named config.json.bad-* beside config.json.
std::vector<fs::path> keptAside(const fs::path& cfg) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(cfg.parent_path()))
        if (e.path().filename().string().rfind("config.json.bad-", 0) == 0) out.push_back(e.path());
    return out;
}

// Looks through the log lines that the hello carries; a hello without "logs" counts as having
// none.
bool hasLine(const Json& hello, const std::string& text) {
    for (const auto& l : hello.value("logs", Json::array()))
        if (l.is_string() && l.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

class ConfigFile : public BlackBox {};

// Each case must let the program start on its defaults, move the planted entry aside intact, and
// still allow a normal save under the original name.
TEST_F(ConfigFile, UnusableFileIsKeptAsideSaidOnceAndNeverOverwritten) {
    // plant puts the unusable entry at the path of config.json; checkKept receives the path it was
    // moved to.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::function<void(const fs::path&)> checkKept;
    };
    // The text stops with the array and the outer object still open. Its port is legible all the
    // same, so the check for an empty port below shows that nothing was salvaged from it.
    const std::string brokenText =
        R"({"port":"/dev/ttyUSB7","baud":9600,"memories":[{"f":7074000})";
    const auto sameText = [](std::string text) {
        // The text is captured by copy because the returned function outlives the parameter.
        return [text](const fs::path& kept) { EXPECT_EQ(readText(kept), text); };
    };
    // About 400 KB of well-formed JSON, far below the size of the next case, so the depth alone
    // makes it unusable.
    const std::string deepText = R"({"port":"/dev/ttyUSB7","ui":)" + nested(200000) + "}";
    // Well-formed as well, with 17 MiB of padding. Its check compares sizes only, which spares a
    // failure from printing the whole text.
    const std::string hugeText =
        R"({"port":"/dev/ttyUSB7","pad":")" + std::string(17 << 20, 'x') + "\"}";
    // The last two entries cannot simply be read to their end: opening a FIFO without a writer
    // blocks, and /dev/zero never ends. Their checks look at the entry itself and do not open it.
    const Case cases[] = {
        {"one brace missing", [&](const fs::path& p) { std::ofstream(p) << brokenText; },
         sameText(brokenText)},
        {"ui nested 200000 deep", [&](const fs::path& p) { std::ofstream(p) << deepText; },
         sameText(deepText)},
        {"over 16 MiB", [&](const fs::path& p) { std::ofstream(p) << hugeText; },
         [&](const fs::path& kept) { EXPECT_EQ(fs::file_size(kept), hugeText.size()); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const fs::path& kept) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(kept))); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         [](const fs::path& kept) { EXPECT_EQ(fs::read_symlink(kept), "/dev/zero"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty folder keeps the previous case's kept file out of the count
        // below.
        fs::remove_all(home_ / "Tavrin710");
        fs::create_directories(configFile().parent_path());
        c.plant(configFile());
        auto prog = start();
        ASSERT_TRUE(prog);
        auto p = page();
        const auto hello = p->waitType("hello", 1s);
        ASSERT_TRUE(hello);
        EXPECT_TRUE(hasLine(*hello, "config.json inutilisable")) << hello->dump().substr(0, 2000);
        // The fallback "?" makes a missing port fail, where an empty one passes.
        EXPECT_EQ((*hello)["config"].value("port", "?"), "");  // the defaults are in force
        // A save now writes a fresh file and leaves the kept one as it was.
        p->send(Json{{"t", "ui"}, {"data", {{"zoom", 2}}}});
        // The poll may find the file absent or incomplete; the parse then gives a value that is
        // not an object, and the poll goes on.
        ASSERT_TRUE(eventually(
            [&] {
                const Json saved = Json::parse(readText(configFile()), nullptr, false);
                return saved.is_object() && saved.contains("ui");
            },
            10s));
        const auto kept = keptAside(configFile());
        // Counted after the save, so this also shows that the freshly written file was not set
        // aside in its turn.
        ASSERT_EQ(kept.size(), 1u);
        c.checkKept(kept[0]);
        // The pause gives a repeated message time to appear before the lines are counted.
        prog->rest(300ms);
        int said = 0;
        for (const auto& l : prog->lines)
            said += l.find("config.json inutilisable") != std::string::npos;
        EXPECT_EQ(said, 1);
        EXPECT_FALSE(gone(prog->process(), 0ms));
    }
}

TEST_F(ConfigFile, EmptyOrValidFileIsNotKeptAside) {
    // The first two texts are not valid JSON either, but a blank file holds nothing worth keeping
    // and must not be treated as damaged.
    for (const char* text : {"", "  \n", R"({"port":"/dev/ttyUSB7","autoConnect":false})"}) {
        SCOPED_TRACE(text);
        fs::remove_all(home_ / "Tavrin710");
        fs::create_directories(configFile().parent_path());
        std::ofstream(configFile()) << text;
        auto prog = start();
        ASSERT_TRUE(prog);
        auto p = page();
        EXPECT_TRUE(keptAside(configFile()).empty());
    }
}

TEST_F(ConfigFile, LinkedFileIsSavedThroughTheLink) {
    const fs::path elsewhere = home_ / "dotfiles";
    fs::create_directories(elsewhere);
    fs::create_directories(configFile().parent_path());
    std::ofstream(elsewhere / "tavrin.json") << R"({"port":"/dev/ttyUSB7","autoConnect":false})";
    // A save that renamed its temporary file onto this path would replace the link by a plain
    // file, which the is_symlink check below would show.
    fs::create_symlink(elsewhere / "tavrin.json", configFile());
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    p->send(Json{{"t", "ui"}, {"data", {{"zoom", 3}}}});
    ASSERT_TRUE(eventually(
        [&] {
            const Json saved = Json::parse(readText(elsewhere / "tavrin.json"), nullptr, false);
            return saved.is_object() && saved.contains("ui");
        },
        10s))
        << readText(elsewhere / "tavrin.json");
    EXPECT_TRUE(fs::is_symlink(configFile()));
    const Json saved = Json::parse(readText(elsewhere / "tavrin.json"));
    // The port was never sent by the page, so finding it here shows that a save keeps the settings
    // already in the file.
    EXPECT_EQ(saved.value("port", ""), "/dev/ttyUSB7");
    EXPECT_EQ(saved["ui"], (Json{{"zoom", 3}}));
    // The temporary file of the save lives beside the target, nothing is left anywhere.
    for (const auto& dir : {elsewhere, configFile().parent_path()})
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The checks compare raw text, because parsing the file would hide both the key order and the
// spacing.
TEST_F(ConfigFile, PageValuesAreStoredCompactInThePagesOrderAndCapped) {
    writeConfig({});
    auto prog = start();
    ASSERT_TRUE(prog);
    auto p = page();
    // Nested as deep as a page message may be, with many values at the bottom: indented per
    // level, each of them would carry a hundred spaces.
    std::string many;
    for (int i = 0; i < 2000; ++i) many += (i ? "," : "") + std::to_string(i);
    const std::string deepUi = nested(60, many);
    // The bare word deep is a marker replaced below. The keys are deliberately out of alphabetical
    // order: nlohmann's default object sorts them, so a value passed through it would come back as
    // a, band, cols, zoom. For the same reason the messages are sent as text, not built as Json.
    const std::string ordered = R"({"zoom":2,"band":"40m","cols":{"y":1,"b":[3,1]},"a":deep})";
    std::string uiText = ordered;
    uiText.replace(uiText.find("deep"), 4, deepUi);
    p->send(R"({"t":"ui","data":)" + uiText + "}");
    p->send(R"({"t":"memories","data":[{"name":"FT8","f":7074000,"mode":"USB"}]})");
    // Memories are sent second, so the wait is for the later of the two values.
    ASSERT_TRUE(eventually(
        [&] { return readText(configFile()).find("\"memories\"") != std::string::npos; }, 10s));
    const std::string file = readText(configFile());
    EXPECT_NE(file.find(R"("ui": )" + uiText), std::string::npos) << file.substr(0, 400);
    EXPECT_NE(file.find(R"("memories": [{"name":"FT8","f":7074000,"mode":"USB"}])"),
              std::string::npos)
        << file.substr(0, 400);
    // The other settings get 1000 characters. Indentation would add over 100 spaces to each of the
    // 2000 numbers, more than 200,000 in all.
    EXPECT_LT(file.size(), uiText.size() + 1000);

    // Text that grows past 1 MiB as stored ("1E2" is written "100.0") is refused and said.
    std::string grows = "[";
    while (grows.size() < (1 << 20) - 100) grows += "1E2,";
    // The array ends with 262,120 values in 1,048,481 characters, so the message still fits within
    // 1 MiB (1,048,576). Stored as "100.0" plus a comma, each value takes six characters instead
    // of four, about 1.57 million in total.
    grows += "1E2]";
    // Taken before sending, so that only a log message arriving afterwards can satisfy the wait.
    const size_t mark = p->count();
    p->send(R"({"t":"ui","data":)" + grows + "}");
    EXPECT_TRUE(p->waitType("log", 10s, mark, [](const Json& m) {
        return m.value("l", "").find("refusés") != std::string::npos;
    }));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(readText(configFile()) == file) << "the refused value was saved";
    // A new page gets the stored values back.
    auto again = page();
    const auto hello = again->waitType("hello", 1s);
    ASSERT_TRUE(hello);
    // Parsed values are enough here, since the order of the text was checked in the file above.
    EXPECT_EQ((*hello)["ui"], Json::parse(uiText));
    EXPECT_EQ((*hello)["memories"][0].value("name", ""), "FT8");
}

}  // namespace
}  // namespace tav::test

// The Steam checks' own tools: their counters and failure line, the fixture
// writer, the accounts file, and the readers that turn shortcuts, pictures and
// the launcher's record into texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/stderr_capture.h"
#include "data/paths.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "selftest/steam_fixtures.h"
#include "selftest/steam_tools.h"
#include "steam/vdf.h"
#include "steam/vdf_text.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::CountersFromZero;
using test::StderrCapture;
using test::TempDir;
using test::write_text;

// The first half hands steam_check two counters and makes one true and one false call, so they end
// at 2 and 1; the second half takes them away and shows the fallback.
TEST(SteamTools, ChecksCountIntoTheCountersGivenAndFailuresSaySteam) {
    CountersFromZero run;
    int32_t checks = 0, failures = 0;
    use_steam_counters(&checks, &failures);
    StderrCapture err;
    EXPECT_TRUE(steam_check(true, "holds"));
    EXPECT_FALSE(steam_check(false, "the text"));
    const std::string said = err.finish();
    // The null pair must come before checks and failures go out of scope, as the pointers given
    // name these locals. It also sets up what follows: without counters of its own, steam_check
    // counts into self_test_counters().
    use_steam_counters(nullptr, nullptr);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(said, "self-test: FAILED: steam: the text\n");
    EXPECT_EQ(self_test_counters().checks, 0) << "the run's counters are not the ones given";

    StderrCapture quiet;
    steam_check(false, "without counters of its own");
    EXPECT_EQ(quiet.finish(), "self-test: FAILED: steam: without counters of its own\n");
    EXPECT_EQ(self_test_counters().checks, 1);
    EXPECT_EQ(self_test_counters().failures, 1);
}

TEST(SteamTools, AFixtureFileIsWrittenWithItsFoldersAndExactBytes) {
    TempDir dir;
    const std::string path = dir / "a/b/file.bin";
    // The length is passed because of the NUL: built from the literal alone, the string would end
    // after "x".
    const std::string bytes("x\0y\n", 4);
    ASSERT_TRUE(write_text_file(path, bytes));
    EXPECT_EQ(read_text_file(path), bytes);
    // A second write to the same path replaces the content rather than adding to it, and leaves no
    // ".tmp" file beside it.
    ASSERT_TRUE(write_text_file(path, "shorter"));
    EXPECT_EQ(read_text_file(path), "shorter");
    EXPECT_FALSE(name_taken(path + ".tmp"));
    write_text(dir / "plain", "a file");
    EXPECT_FALSE(write_text_file(dir / "plain/below", "x")) << "a file stands where the folder goes";
}

TEST(SteamTools, TheAccountsFileIsSteamsAndReads) {
    const std::string text = steam_accounts_fixture();
    // Size and digest together pin each byte, so an edit to the fixture needs both values changed.
    EXPECT_EQ(text.size(), 582u);
    // Of the same file built by a separate script from its layout.
    EXPECT_EQ(test::sha256_of(text), "3acc3691ae0faa5c8a25b531eb5fd9e9a96e04eca480886a83fe15125d255474");
    VdfNode root;
    std::string error;
    ASSERT_TRUE(parse_text_vdf(text, root, error)) << error;
    const VdfNode* users = vdf_find_child(root, "users");
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->children.size(), 3u);
    // The index relies on the parser keeping the accounts in file order; the quotes inside the
    // name must come back as plain characters.
    EXPECT_EQ(vdf_child_text(users->children[1], "PersonaName", ""), "Second \"Quoted\" Player");
}

TEST(SteamTools, GridPicturesInWritingOrderWithMissingOnesEmpty) {
    TempDir dir;
    // Each of the five pictures is followed by "|", present or not, so a folder that is not there
    // still gives five bars.
    EXPECT_EQ(grid_pictures_text(dir / "none", 7), "|||||");
    write_text(dir / "4294967295p.png", "capsule");
    write_text(dir / "4294967295_logo.png", "logo");
    write_text(dir / "4294967295_icon.png", "icon");
    write_text(dir / "7.png", "another appid");
    // Wide and hero are missing here, which leaves two empty places after "capsule|". The appid is
    // the largest 32-bit value, which would turn into -1 in a file name made from a signed number.
    // The picture of appid 7 must not show.
    EXPECT_EQ(grid_pictures_text(dir.path(), 4294967295u), "capsule|||logo|icon|");
    write_text(dir / "4294967295.png", "wide");
    write_text(dir / "4294967295_hero.png", "hero");
    EXPECT_EQ(grid_pictures_text(dir.path(), 4294967295u), "capsule|wide|hero|logo|icon|");
}

TEST(SteamTools, TheRecordInSettingsJsonAsOneText) {
    // The text is account, appid and exe joined by spaces. An appid that is no number or is
    // negative reads as 0, and missing texts stay empty, so {"appid":-5} gives " 0 ". Without a
    // steam object there is no text at all. The appid 4008566160 is above 2147483647, so it would
    // not survive a signed 32-bit read.
    const struct {
        const char* file;  // null: no settings.json
        const char* expected;
    } cases[] = {
        {nullptr, ""},
        {"not json", ""},
        {R"({"schema":1})", ""},
        {R"({"schema":1,"launcher":{"last_dir":"/x"}})", ""},
        {R"({"launcher":{"steam":{"dir":"/s","account":"39734383","appid":4008566160,"exe":"/g/wqx-launcher"}}})",
         "39734383 4008566160 /g/wqx-launcher"},
        {R"({"launcher":{"steam":{"account":"1","appid":"oops","exe":"/e"}}})", "1 0 /e"},
        {R"({"launcher":{"steam":{"appid":-5}}})", " 0 "},
        {R"({"launcher":{"steam":3}})", ""},
        {R"({"launcher":[1]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        TempDir dir;
        if (c.file) write_text(dir / "settings.json", c.file);
        EXPECT_EQ(steam_record_text(SettingsDir{dir.path(), 0, ""}), c.expected);
    }
}

TEST(SteamTools, ShortcutNamesInFileOrderOrNoneForABadFile) {
    TempDir dir;
    write_text(dir / "shortcuts.vdf", shortcuts_fixture());
    EXPECT_EQ(shortcut_app_names(dir / "shortcuts.vdf"), (std::vector<std::string>{"An Emulator", "Jeu à essayer"}));
    write_text(dir / "added.vdf", shortcuts_added_fixture());
    EXPECT_EQ(shortcut_app_names(dir / "added.vdf").size(), 3u);
    EXPECT_TRUE(shortcut_app_names(dir / "missing.vdf").empty());
    write_text(dir / "bad.vdf", "garbage");
    // A missing file and an unreadable one give the same empty list, so the result alone does not
    // tell them apart.
    EXPECT_TRUE(shortcut_app_names(dir / "bad.vdf").empty());
}

}  // namespace
}  // namespace ferrolin

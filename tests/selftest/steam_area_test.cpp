// The Steam area and its groups, each run alone on an empty folder: every
// check it owes is made into the counters handed to it, none fails against
// this build, and a damaged fixture home fails exactly the checks that need it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/stderr_capture.h"
#include "data/json.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "selftest/steam_fixtures.h"
#include "selftest/steam_tools.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::CountersFromZero;
using test::SdlEnv;
using test::StderrCapture;
using test::TempDir;

struct AreaRun {
    int32_t checks = 0;
    int32_t failures = 0;
    std::string said;  // everything on standard error
};

// The work with the Steam checks counting into counters of its own; the run's
// counters must stay untouched.
AreaRun counted(const std::function<void()>& work) {
    CountersFromZero run;
    AreaRun result;
    use_steam_counters(&result.checks, &result.failures);
    StderrCapture err;
    work();
    result.said = err.finish();
    use_steam_counters(nullptr, nullptr);
    EXPECT_EQ(self_test_counters().checks, 0) << "counted into the run's counters";
    return result;
}

std::string link_target(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return "(not a link)";
    return std::filesystem::read_symlink(path).string();
}

TEST(SteamArea, EachGroupMakesItsChecksAndNoneFails) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> run;
        int32_t checks;
    } groups[] = {
        {"shortcuts in memory", [](const std::string&) { test_shortcuts_vdf(); }, 19},
        {"shortcuts file", test_shortcuts_file, 8},
        {"Steam folders", test_steam_find, 11},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.name);
        TempDir dir;
        const AreaRun run = counted([&] { group.run(dir / "group"); });
        EXPECT_EQ(run.checks, group.checks);
        EXPECT_EQ(run.failures, 0);
        EXPECT_EQ(run.said, "");
    }
}

// Within this test binary only the path check can tell that the executable is
// not the launcher; an AppImage's path is taken whatever its name.
TEST(SteamArea, TheWholeAreaPassesTwiceAndLeavesItsFiles) {
    SdlEnv appimage("APPIMAGE", "/opt/Anything.AppImage");
    TempDir work;
    const std::string dir = work / "steam";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int32_t checks = 0, failures = 0;
        const AreaRun run = counted([&] { self_test_steam(dir, &checks, &failures); });
        EXPECT_EQ(checks, 53);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(run.checks, 0) << "not counted into the counters handed to the area";
        EXPECT_EQ(run.said, "");
    }

    EXPECT_EQ(link_target(dir + "/find/home/.steam/steam"), "../.local/share/Steam");
    EXPECT_EQ(test::read_text(dir + "/find/home/.local/share/Steam/userdata/39734383/config/shortcuts.vdf"),
              shortcuts_fixture());
    EXPECT_EQ(test::read_text(dir + "/art/outside.png"), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/art/grid"));
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/art/grid")) << "the pictures written are removed again";

    const std::string settings = test::read_text(dir + "/record/settings.json");
    EXPECT_NE(settings.find("\"oops\""), std::string::npos) << settings;
    const Json doc = json_parse(settings);
    const Json* audio = doc.is_object() ? doc.find("audio") : nullptr;
    const Json* mute = audio && audio->is_object() ? audio->find("mute") : nullptr;
    ASSERT_NE(mute, nullptr) << settings;
    EXPECT_TRUE(mute->is_bool() && mute->boolean) << settings;

    const std::string shortcuts = dir + "/files/userdata/100/config/shortcuts.vdf";
    EXPECT_EQ(test::read_text(shortcuts), "not a vdf");
    EXPECT_EQ(test::read_text(shortcuts + ".bak"), shortcuts_fixture());
    EXPECT_FALSE(test::exists(shortcuts + ".tmp"));
}

TEST(SteamArea, OutsideAnAppImageThisTestProgramFailsOnlyThePathCheck) {
    SdlEnv appimage("APPIMAGE", std::nullopt);
    TempDir work;
    int32_t checks = 0, failures = 0;
    const AreaRun run = counted([&] { self_test_steam(work / "steam", &checks, &failures); });
    EXPECT_EQ(checks, 53);
    EXPECT_EQ(failures, 1);
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(run.said, "self-test: FAILED: steam: the shortcut's path is this executable: " + exe + "\n");
}

TEST(SteamArea, ADamagedFixtureHomeFailsTheChecksThatNeedIt) {
    const std::string steam = "home/.local/share/Steam";
    const std::string line = "self-test: FAILED: steam: ";
    const struct {
        const char* name;
        std::string folder;  // made in the way of the fixture, or empty
        std::string file;
        int32_t checks, failures;
        std::string said;  // the folder in place of DIR; without its end when the system's reason follows
    } cases[] = {
        // Nothing of userdata is made, so only Flatpak's folder is an install
        // and the accounts are not looked at; Windows finds nothing either.
        {"a folder where loginusers.vdf goes", steam + "/config/loginusers.vdf", "", 8, 3,
         line + "the fixture Steam folder: \n" + line +
             "two Steam folders: ~/.local/share/Steam (its link ~/.steam/steam once) and Flatpak's\n" + line +
             "Windows: the registry's folder, Program Files' the same one\n"},
        {"no link", "", "home/.steam", 11, 1, line + "~/.steam/steam a link to ~/.local/share/Steam\n"},
        {"no XDG folder", "", "xdg", 11, 1,
         line + "the fixture Flatpak folder: cannot create DIR/xdg/Steam/config: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.folder.empty()) {
            ASSERT_TRUE(std::filesystem::create_directories(dir / c.folder));
        }
        if (!c.file.empty()) {
            std::filesystem::create_directories(std::filesystem::path(dir / c.file).parent_path());
            test::write_text(dir / c.file, "in the way");
        }
        const AreaRun run = counted([&] { test_steam_find(dir.path()); });
        std::string said = c.said;
        if (const size_t at = said.find("DIR"); at != std::string::npos) said.replace(at, 3, dir.path());
        EXPECT_EQ(run.checks, c.checks);
        EXPECT_EQ(run.failures, c.failures);
        if (said.ends_with("\n"))
            EXPECT_EQ(run.said, said);
        else
            EXPECT_TRUE(run.said.starts_with(said) && run.said.find('\n') == run.said.size() - 1) << run.said;
    }
}

}  // namespace
}  // namespace ferrolin
